# add_qt_test(NAME name SOURCES files... LIBS targets... [GUI] [TIMEOUT seconds] [LABELS labels...])
# One QtTest executable per tested class, registered with CTest.
#   GUI: the test needs a real X display (the test command starts Xvfb); without it, the test runs
#        on Qt's offscreen platform.
function(add_qt_test)
    cmake_parse_arguments(T "GUI" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE Qt6::Test tessaro_testsupport ${T_LIBS})
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    # Sanitized builds run several times slower; their limits grow alike.
    if(TESSARO_SANITIZE OR TESSARO_FUZZ)
        math(EXPR T_TIMEOUT "${T_TIMEOUT} * 4")
    endif()
    set(env "TESSARO_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data" "TESSARO_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
    set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}")
    if(T_GUI)
        # One X display is shared: tests that press keys, grab screens or own the clipboard take
        # turns on it.
        set_tests_properties(${T_NAME} PROPERTIES RESOURCE_LOCK x11_display)
    else()
        list(APPEND env "QT_QPA_PLATFORM=offscreen")
    endif()
    set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${env}")
endfunction()
