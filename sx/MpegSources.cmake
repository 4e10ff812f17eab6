# The MPEG-based codecs of the converter (plain Layer II and III, and L3-custom) and their
# tests. libmpg123 decodes the frames; libmp3lame and libtwolame encode test signals and are
# used by the tests only.
find_package(PkgConfig REQUIRED)
pkg_check_modules(MPG123 REQUIRED IMPORTED_TARGET libmpg123)

add_library(kestrin_sx_mpeg STATIC
    ${CMAKE_CURRENT_LIST_DIR}/L3CustomFrame.cpp
    ${CMAKE_CURRENT_LIST_DIR}/L3CustomStreamDecoder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/L3Repacker.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MpegDecoder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MpegFrameHeader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MpegFrameWalker.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MpegStreamDecoder.cpp
)
target_include_directories(kestrin_sx_mpeg PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(kestrin_sx_mpeg PRIVATE PkgConfig::MPG123 kestrin_warnings)

if(KESTRIN_BUILD_TESTS)
    pkg_check_modules(MP3LAME REQUIRED IMPORTED_TARGET lame)
    pkg_check_modules(TWOLAME REQUIRED IMPORTED_TARGET twolame)
    add_library(kestrin_sx_mpeg_test_support STATIC
        ${CMAKE_CURRENT_LIST_DIR}/tests/MpegTestEncoders.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/MpegStreamBuilder.cpp)
    target_include_directories(kestrin_sx_mpeg_test_support PUBLIC ${CMAKE_CURRENT_LIST_DIR}/tests)
    target_link_libraries(kestrin_sx_mpeg_test_support
        PUBLIC kestrin_sx_mpeg PRIVATE PkgConfig::MP3LAME PkgConfig::TWOLAME kestrin_warnings)

    kestrin_add_test(sx_mpeg_test
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/MpegDecoderTest.cpp
                ${CMAKE_CURRENT_LIST_DIR}/tests/MpegFrameTest.cpp
                ${CMAKE_CURRENT_LIST_DIR}/tests/L3CustomTest.cpp
        LIBS kestrin_sx_mpeg_test_support)
endif()
