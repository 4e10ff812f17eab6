# kestrin_add_test(<name> SOURCES <files...> [LIBS <targets...>] [GUI] [ENVIRONMENT <VAR=value...>])
#
# One GoogleTest program, registered with CTest test by test: one program per folder (a few
# more where tests need another environment), so that the build links few programs. Every test
# runs headless: Qt on its offscreen platform and SDL on its dummy audio driver, set here rather
# than in code so that a developer can still run a test binary by hand on a real display.
# GUI tests get a main() that creates the QApplication first. ENVIRONMENT adds to the
# environment or replaces a variable of it, for example the offscreen platform's screens.
# The sanitizer options are not set here but by scripts/test-sanitizers, so that they reach
# every program a test starts, including the converters that run hidden.
set(KESTRIN_TEST_ENVIRONMENT "QT_QPA_PLATFORM=offscreen;SDL_AUDIODRIVER=dummy")

# The test programs' own code is built for a quick build, what they test as the product is: -O0
# and -g1, the line tables that a backtrace needs, without the full debug information that
# costs GoogleTest's templates the most.
add_library(kestrin_test_build_flags INTERFACE)
target_compile_options(kestrin_test_build_flags INTERFACE -O0 -g1)

# The GoogleTest headers (and Qt's, for the window tests) are compiled once, as a precompiled
# header of a program that only carries it, and every test program reuses it: parsing them
# cost each test file more than its own code. A program that reuses it is built with the same
# options, so that the compiler takes it (-Winvalid-pch, which CMake adds, says when it would not).
file(WRITE ${CMAKE_BINARY_DIR}/kestrin_test_headers.cpp "int main() { return 0; }\n")
function(kestrin_add_test_headers name)
    add_executable(${name} ${CMAKE_BINARY_DIR}/kestrin_test_headers.cpp)
    target_link_libraries(${name} PRIVATE ${ARGN} kestrin_warnings kestrin_test_build_flags
                                          GTest::gtest GTest::gmock)
    target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <gmock/gmock.h> <algorithm> <array>
                              <chrono> <cstdint> <cstring> <filesystem> <fstream> <functional>
                              <map> <memory> <optional> <set> <span> <sstream> <string>
                              <string_view> <thread> <utility> <vector>)
endfunction()
kestrin_add_test_headers(kestrin_test_headers)
# Not QtTest: it depends on a macro that names each test folder.
kestrin_add_test_headers(kestrin_gui_test_headers Qt6::Widgets)
target_precompile_headers(kestrin_gui_test_headers PRIVATE <QApplication> <QKeyEvent> <QLabel>
                          <QListView> <QMessageBox> <QMouseEvent> <QPushButton> <QScreen>
                          <QStatusBar> <QTimer> <QWidget>)

function(kestrin_add_test name)
    cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    # A program's test files are compiled as one (a unity build): GoogleTest's templates are then
    # instantiated once per program rather than once per file, which halves the tests' build.
    # Names in a test file's anonymous namespace must therefore differ from those of the other
    # files of its program; the compiler says when they do not.
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
                                             UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} kestrin_warnings kestrin_test_build_flags
                                          GTest::gtest GTest::gmock)
    if(ARG_GUI)
        target_link_libraries(${name} PRIVATE kestrin_gui_test_main Qt6::Test)
        target_precompile_headers(${name} REUSE_FROM kestrin_gui_test_headers)
    else()
        target_link_libraries(${name} PRIVATE GTest::gtest_main)
        target_precompile_headers(${name} REUSE_FROM kestrin_test_headers)
    endif()
    gtest_discover_tests(${name}
        TEST_LIST ${name}_TESTS
        DISCOVERY_TIMEOUT 60
        DISCOVERY_MODE PRE_TEST)
    # The environment is set by a file that CTest reads after the discovered tests, because a
    # list-valued property loses its separators on its way through test discovery.
    # A variable set twice takes the later value.
    set(environment ${KESTRIN_TEST_ENVIRONMENT} ${ARG_ENVIRONMENT})
    set(environment_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
    file(WRITE ${environment_file}
        "if(${name}_TESTS)\n"
        "    set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT \"${environment}\")\n"
        "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${environment_file})
endfunction()
