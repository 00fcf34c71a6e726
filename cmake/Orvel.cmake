# Build rules shared by every folder of the tree.

add_compile_options(-Wall -Wextra)
if(ORVEL_WERROR)
    add_compile_options(-Werror)
endif()

if(ORVEL_SANITIZER STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
elseif(ORVEL_SANITIZER STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(NOT ORVEL_SANITIZER STREQUAL "none")
    message(FATAL_ERROR "ORVEL_SANITIZER must be none, address or thread")
endif()

# Tests flagged TSAN also build in the thread-sanitizer tree (scripts/test builds the target
# tsan_tests there and runs the label tsan).
if(ORVEL_TESTS AND NOT TARGET tsan_tests)
    add_custom_target(tsan_tests)
endif()

if(ORVEL_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "ORVEL_FUZZ needs clang (libFuzzer)")
    endif()
    # Coverage instrumentation everywhere, so fuzz targets can link the ordinary libraries.
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Puts a shared library of the program folder's core/ in place (liborvelaudio.so, liborvel.so,
# libvexom.so). Libraries there find each other through $ORIGIN.
function(orvel_core_library target)
    set_target_properties(${target} PROPERTIES
        LIBRARY_OUTPUT_DIRECTORY ${ORVEL_DIST}/core
        BUILD_RPATH "$ORIGIN")
endfunction()

# Puts a plug-in (visualization, DSP, general-purpose, audio add-on) into plugins/.
function(orvel_plugin target)
    set_target_properties(${target} PROPERTIES
        LIBRARY_OUTPUT_DIRECTORY ${ORVEL_DIST}/plugins
        PREFIX ""
        BUILD_RPATH "$ORIGIN/../core")
endfunction()

# Puts a command-line tool into tools/.
function(orvel_tool target)
    set_target_properties(${target} PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY ${ORVEL_DIST}/tools
        BUILD_RPATH "$ORIGIN/../core")
endfunction()

# orvel_add_gtest(NAME name SOURCES ... [LIBS ...] [LABELS ...] [ENV k=v ...] [TIMEOUT s]
#                 [DEPENDS targets...] [GUI | CORE] [TSAN] [AUTOMOC])
# A GoogleTest executable whose cases become CTest tests. GUI runs the cases inside a
# QApplication (offscreen platform), CORE inside a QCoreApplication; otherwise plain gtest_main.
# Labels: unit (default), widget (offscreen Qt), live (starts real servers, Xvfb or sound
# servers). TSAN: the test also runs in the thread-sanitizer tree, labelled tsan there (only such
# tests exist in that tree, so set properties through this function's arguments). DEPENDS: targets
# built before the test (the program, libraries it loads). AUTOMOC: the test defines Q_OBJECT
# classes. The test finds shared fixtures through ORVEL_TESTDATA and the program folder through
# ORVEL_DIST.
function(orvel_add_gtest)
    if(NOT ORVEL_TESTS)
        return()
    endif()
    cmake_parse_arguments(T "GUI;CORE;TSAN;AUTOMOC" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;ENV;DEPENDS"
                          ${ARGN})
    if(NOT T_LABELS)
        set(T_LABELS unit)
    endif()
    if(ORVEL_SANITIZER STREQUAL "thread")
        if(NOT T_TSAN)
            return()
        endif()
        set(T_LABELS tsan)
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    add_executable(${T_NAME} ${T_SOURCES})
    if(T_TSAN)
        add_dependencies(tsan_tests ${T_NAME})
    endif()
    if(T_DEPENDS)
        add_dependencies(${T_NAME} ${T_DEPENDS})
    endif()
    if(T_AUTOMOC)
        set_target_properties(${T_NAME} PROPERTIES AUTOMOC ON)
    endif()
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} orvel_testing GTest::gtest GTest::gmock)
    if(T_GUI)
        target_link_libraries(${T_NAME} PRIVATE orvel_test_main_gui)
    elseif(T_CORE)
        target_link_libraries(${T_NAME} PRIVATE orvel_test_main_core)
    else()
        target_link_libraries(${T_NAME} PRIVATE GTest::gtest_main)
    endif()
    target_compile_definitions(${T_NAME} PRIVATE
        ORVEL_TESTDATA="${ORVEL_TESTDATA}"
        ORVEL_DIST="${ORVEL_DIST}"
        ORVEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
        ORVEL_CURRENT_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
    set_target_properties(${T_NAME} PROPERTIES BUILD_RPATH "${ORVEL_DIST}/core")
    gtest_discover_tests(${T_NAME}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT}
                   ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ORVEL_TESTDATA=${ORVEL_TESTDATA};ORVEL_DIST=${ORVEL_DIST};${T_ENV}")
endfunction()

# orvel_add_fuzzer(NAME name SOURCES ... [LIBS ...] [SEEDS dir ...])
# A libFuzzer target. Under ctest it runs for ORVEL_FUZZ_SECONDS over its seeds (real fixtures)
# and over fuzz/regressions/<name>/, where every input that once crashed it is kept.
function(orvel_add_fuzzer)
    if(NOT ORVEL_FUZZ)
        return()
    endif()
    cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS;SEEDS" ${ARGN})
    add_executable(${F_NAME} ${F_SOURCES})
    target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${F_NAME} PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz
        BUILD_RPATH "${ORVEL_DIST}/core")
    set(corpus ${CMAKE_BINARY_DIR}/fuzz/corpus/${F_NAME})
    set(regressions ${CMAKE_SOURCE_DIR}/fuzz/regressions/${F_NAME})
    file(MAKE_DIRECTORY ${corpus} ${regressions})
    add_test(NAME fuzz.${F_NAME}
        COMMAND ${F_NAME} -max_total_time=${ORVEL_FUZZ_SECONDS} -timeout=10 -rss_limit_mb=2048
                -artifact_prefix=${CMAKE_BINARY_DIR}/fuzz/${F_NAME}- ${corpus} ${regressions} ${F_SEEDS})
    set_tests_properties(fuzz.${F_NAME} PROPERTIES LABELS fuzz TIMEOUT 300)
endfunction()
