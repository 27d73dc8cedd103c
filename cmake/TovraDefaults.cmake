# Compiler settings for the project's own targets: warnings on and fatal.
# Third-party headers come in as system includes, so their warnings do not count.
if(TOVRA_SANITIZE)
  add_compile_options(-fsanitize=${TOVRA_SANITIZE} -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=${TOVRA_SANITIZE})
  if(TOVRA_SANITIZE MATCHES "undefined")
    add_compile_options(-fno-sanitize-recover=undefined)
  endif()
endif()

function(tovra_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror
                         -Wno-error=deprecated-declarations)
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS)
endfunction()

# One static library per subsystem folder.
function(tovra_subsystem_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  tovra_target_defaults(${name})
endfunction()
