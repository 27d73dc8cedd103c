# The two set-up commands of a fresh machine, the Debian package, and the developer's quick
# loop.
.PHONY: demo test deps build package check

deps:
	@scripts/install-deps.sh

build: deps
	cmake --preset default
	cmake --build --preset default

demo: build
	scripts/demo.sh

test: deps
	scripts/run-tests.sh

package: deps
	scripts/package.sh

# The edit-build-test loop: the normal build without the benchmarks, then its tests (all, or
# those whose names match TESTS, e.g. make check TESTS='kuv_|skinlist'). No format check, no
# sanitizer, fuzz or package stage: CI runs make test.
check: deps
	cmake --preset default -DTOVRA_BENCH=OFF >/dev/null
	cmake --build --preset default
	xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
	  ctest --preset default --parallel 2 $(if $(TESTS),--tests-regex '$(TESTS)')
