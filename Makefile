# The two set-up commands of a fresh machine, and the Debian package.
.PHONY: demo test deps build package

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
