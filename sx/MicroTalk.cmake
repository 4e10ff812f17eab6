# The MicroTalk-style speech codec, kept apart until the converter's codec table takes it in.
#
# Its sources are built without floating-point contraction and never with fast-math: the codec
# is specified as single-precision arithmetic with every product and sum rounded in a set order,
# and its output is meant to match the reference decoder bit for bit. A fused multiply-add
# (which GCC forms by default wherever the target has one) or a reassociated sum changes the
# last bit of a value, and the synthesis filter carries such a change on into audible samples.
set(KESTRIN_MICROTALK_SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/MicroTalkDecoder.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/MicroTalkExcitation.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/MicroTalkParameters.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/MicroTalkSynthesis.cpp
)
target_sources(kestrin_sx PRIVATE ${KESTRIN_MICROTALK_SOURCES})
set_source_files_properties(${KESTRIN_MICROTALK_SOURCES} PROPERTIES
    COMPILE_OPTIONS "-ffp-contract=off;-fno-fast-math")

if(KESTRIN_BUILD_TESTS)
    kestrin_add_test(sx_microtalk_test
        SOURCES tests/MicroTalkTest.cpp tests/MicroTalkTestEncoder.cpp
        LIBS kestrin_sx)
endif()
