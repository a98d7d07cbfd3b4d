# vt_library(<target-suffix> <folder under src> DEPS <libs...>)
# Builds every .cpp in src/<folder> (recursively) into the static library vt_<suffix>.
set(VT_PROGRAM_LIBS "" CACHE INTERNAL "")
function(vt_library name folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
  add_library(vt_${name} STATIC ${srcs})
  target_include_directories(vt_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(vt_${name} PUBLIC ${ARG_DEPS})
  set(VT_PROGRAM_LIBS ${VT_PROGRAM_LIBS} vt_${name} CACHE INTERNAL "")
endfunction()

# vt_threaded_tests_only(<list variable>)
# Only the threaded tests (names holding "Threaded") run under ThreadSanitizer: of the test
# sources (*_test.cpp), keep those that hold one, and the tests' helpers. Empties the list when no
# test source is left.
function(vt_threaded_tests_only var)
  set(kept "")
  set(tests 0)
  foreach(src IN LISTS ${var})
    if(src MATCHES "_test\\.cpp$")
      file(STRINGS ${src} hit REGEX "Threaded" LIMIT_COUNT 1)
      if(NOT hit)
        continue()
      endif()
      math(EXPR tests "${tests} + 1")
    endif()
    list(APPEND kept ${src})
  endforeach()
  if(tests EQUAL 0)
    set(kept "")
  endif()
  set(${var} ${kept} PARENT_SCOPE)
endfunction()

# vt_test(<name> <folder under tests> LIBS <libs...>)
# One GoogleTest executable per library, from every .cpp in tests/<folder>.
function(vt_test name folder)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(VT_TSAN)
    vt_threaded_tests_only(srcs)
  endif()
  if(NOT srcs)
    return()
  endif()
  add_executable(test_${name} ${srcs})
  target_include_directories(test_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(test_${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  # The code under test keeps the build's flags; the test code itself, mostly GoogleTest's
  # expanded macros, needs neither full optimisation nor full debug information, which cost two
  # thirds of its compile time. Line tables stay for stack traces and the symbol data.
  target_compile_options(test_${name} PRIVATE "$<$<CONFIG:RelWithDebInfo>:-O1;-g1>")
  if(VT_SANITIZE)
    # Under AddressSanitizer a process costs a second to start and to check for leaks at its end
    # (the sanitizer registers every global and scans them all), more than most tests take: the
    # program runs all its tests in one process, and says which one failed.
    add_test(NAME ${name}.AllTests COMMAND test_${name})
    set_tests_properties(${name}.AllTests PROPERTIES TIMEOUT 1200
                         ENVIRONMENT "VT_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  else()
    gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60
                         PROPERTIES ENVIRONMENT "VT_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  endif()
endfunction()

# vt_builtin_resource(<id> NAME <resource name> FILE <file> [DEPENDS <targets...>])
# Links the bytes of FILE (usually written by a tool under tools/) into every target that links
# the object library vt_resource_<id>, as an entry of the section base's FindBuiltinResource
# searches by name. Each resource is one generated source of its own. Its entry keeps the
# struct's own alignment: the compiler would align a 24-byte object to 16, and the linker would
# then leave gaps between the entries of two resources.
function(vt_builtin_resource id)
  cmake_parse_arguments(ARG "" "NAME;FILE" "DEPENDS" ${ARGN})
  set(sym vt_builtin_resource_${id})
  set(src ${CMAKE_CURRENT_BINARY_DIR}/builtin_resource_${id}.cpp)
  file(CONFIGURE OUTPUT ${src} @ONLY CONTENT
"// Generated: the resource \"@ARG_NAME@\" from @ARG_FILE@; do not edit.
#include \"base/builtin_resources.h\"

asm(\".pushsection .rodata\\n.global @sym@_begin\\n.hidden @sym@_begin\\n\"
    \".global @sym@_end\\n.hidden @sym@_end\\n@sym@_begin:\\n\"
    \".incbin \\\"@ARG_FILE@\\\"\\n@sym@_end:\\n.popsection\\n\");
extern \"C\" const char @sym@_begin[];
extern \"C\" const char @sym@_end[];

extern \"C\" __attribute__((used, section(\"vt_builtin_resources\"),
                            aligned(alignof(vt::base::BuiltinResource))))
const vt::base::BuiltinResource @sym@_entry = {\"@ARG_NAME@\", @sym@_begin, @sym@_end};
")
  add_library(vt_resource_${id} OBJECT ${src})
  # Compiled alone, so that the dependency on FILE stays with the source that includes it.
  set_target_properties(vt_resource_${id} PROPERTIES UNITY_BUILD OFF)
  target_include_directories(vt_resource_${id} PRIVATE ${CMAKE_SOURCE_DIR}/src)
  set_source_files_properties(${src} PROPERTIES OBJECT_DEPENDS ${ARG_FILE})
  if(ARG_DEPENDS)
    add_dependencies(vt_resource_${id} ${ARG_DEPENDS})
  endif()
endfunction()

# vt_unity_apart(<files under the source root...>)
# A unity build compiles a target's sources a few to a unit. These files each compile in a unit
# of their own, in every folder whose targets take them: they hold helpers of the same names as
# their neighbours' in unnamed namespaces, rename a namespace by macro, or bring X11's typedefs
# (the top CMakeLists.txt names each file's clash beside it). Called once every target is defined.
function(vt_unity_apart)
  set(dirs ${CMAKE_SOURCE_DIR})
  set(pending ${CMAKE_SOURCE_DIR})
  while(pending)
    list(POP_FRONT pending dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    list(APPEND pending ${subdirs})
  endwhile()
  list(TRANSFORM ARGN PREPEND ${CMAKE_SOURCE_DIR}/)
  set_source_files_properties(${ARGN} DIRECTORY ${dirs} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
