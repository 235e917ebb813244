# The kinds of thing that Corvane builds. Each function takes
#
#   SOURCES pattern...   files or patterns, relative to the current folder
#   USES target...       the libraries that it links
#
# A portable library NAME is built twice: as NAME for the host, and as NAME.aarch64 for images.
include(GoogleTest)
add_custom_target(messages)

macro(corvane_parse_arguments)
  cmake_parse_arguments(Given "" "KIND;NAMESPACE" "SOURCES;USES;IMAGES" ${ARGN})
  set(Sources)
  if(Given_SOURCES)
    file(GLOB Sources CONFIGURE_DEPENDS ${Given_SOURCES})
  endif()
  list(TRANSFORM Given_USES APPEND .aarch64 OUTPUT_VARIABLE ImageUses)
endmacro()

function(corvane_for_host Target)
  target_compile_options(${Target} PRIVATE ${HostFlags})
  target_link_options(${Target} PRIVATE ${HostLinkFlags})
  target_link_libraries(${Target} PUBLIC ${ARGN})
endfunction()

function(corvane_for_image Target)
  target_compile_options(${Target} PRIVATE ${ImageFlags} ${PortableFlags})
  target_link_libraries(${Target} PUBLIC ${ARGN})
  set_target_properties(${Target} PROPERTIES EXPORT_COMPILE_COMMANDS OFF)
endfunction()

function(corvane_add_library Name Sources Uses)
  list(TRANSFORM Uses APPEND .aarch64 OUTPUT_VARIABLE ImageUses)
  add_library(${Name} STATIC EXCLUDE_FROM_ALL ${Sources})
  corvane_for_host(${Name} ${Uses})
  target_compile_options(${Name} PRIVATE ${PortableFlags})
  add_library(${Name}.aarch64 STATIC EXCLUDE_FROM_ALL ${Sources})
  corvane_for_image(${Name}.aarch64 ${ImageUses})
endfunction()

# corvane_library(NAME): portable code. Libraries may use each other in a circle.
function(corvane_library Name)
  corvane_parse_arguments(${ARGN})
  corvane_add_library(${Name} "${Sources}" "${Given_USES}")
endfunction()

# corvane_messages(NAME NAMESPACE Text SOURCES *.messages *.man): a portable library with the string packages. Its users
# include "CURRENT/FOLDER/NAME.h", and find the messages and their set, Messages, in the namespace.
function(corvane_messages Name)
  corvane_parse_arguments(${ARGN})
  file(RELATIVE_PATH Folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(Stem ${PROJECT_BINARY_DIR}/generated/${Folder}/${Name})
  set(Compiler ${PROJECT_SOURCE_DIR}/tools/compile_messages.py)
  add_custom_command(OUTPUT ${Stem}.h ${Stem}.cpp COMMAND ${Compiler} ${Given_NAMESPACE} ${Stem} ${Sources}
                     DEPENDS ${Compiler} ${Sources} COMMENT "Compiling ${Name}")
  add_custom_target(${Name}.text DEPENDS ${Stem}.h)
  add_dependencies(messages ${Name}.text)
  corvane_add_library(${Name} ${Stem}.cpp base)
  add_dependencies(${Name} ${Name}.text)
  add_dependencies(${Name}.aarch64 ${Name}.text)
endfunction()

# corvane_image(NAME KIND application|boot_service_driver): images/NAME.efi and twins/NAME.so; the target NAME builds both.
function(corvane_image Name)
  corvane_parse_arguments(${ARGN})
  set(Start ${PROJECT_SOURCE_DIR}/platform/image)
  # The linker's command goes into the debug file, whose hash goes into the image: no path in it may be absolute.
  file(RELATIVE_PATH Folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})

  add_executable(${Name}.efi ${Sources} $<TARGET_OBJECTS:image_entry.aarch64> $<TARGET_OBJECTS:image_runtime>)
  corvane_for_image(${Name}.efi base.aarch64 ${ImageUses})
  target_link_options(${Name}.efi PRIVATE /subsystem:efi_${Given_KIND} /pdb:${Folder}/${Name}.pdb
                      /pdbaltpath:${Name}.pdb /pdbsourcepath:/corvane)
  set_target_properties(${Name}.efi PROPERTIES LINKER_LANGUAGE EFI RUNTIME_OUTPUT_DIRECTORY ${ImageFolder})

  add_library(${Name} MODULE ${Sources} $<TARGET_OBJECTS:image_entry>)
  corvane_for_host(${Name} base ${Given_USES})
  target_compile_options(${Name} PRIVATE ${PortableFlags})
  target_link_options(${Name} PRIVATE -Wl,--as-needed,--version-script=${Start}/twin_exports.map)
  set_target_properties(${Name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/twins)
  add_dependencies(${Name} ${Name}.efi)
endfunction()
set(ImageFolder ${PROJECT_BINARY_DIR}/images)

# corvane_host_library(NAME) and corvane_program(NAME): ordinary Linux code. A program lands in the build folder, and the
# images that it names after IMAGES are built with it.
function(corvane_host_library Name)
  corvane_parse_arguments(${ARGN})
  add_library(${Name} STATIC EXCLUDE_FROM_ALL ${Sources})
  corvane_for_host(${Name} ${Given_USES})
endfunction()

function(corvane_program Name)
  corvane_parse_arguments(${ARGN})
  add_executable(${Name} ${Sources})
  corvane_for_host(${Name} ${Given_USES})
  set_target_properties(${Name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
  if(Given_IMAGES)
    add_dependencies(${Name} ${Given_IMAGES})
  endif()
endfunction()

# corvane_tests(NAME): a GoogleTest program.
function(corvane_tests Name)
  corvane_program(${Name} ${ARGN})
  target_link_libraries(${Name} PUBLIC GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${Name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# corvane_fuzzer(NAME): the program fuzz_NAME of NAME.cpp, and a test that replays corpus/NAME/.
function(corvane_fuzzer Name)
  corvane_program(fuzz_${Name} SOURCES ${Name}.cpp ${ARGN})
  target_link_options(fuzz_${Name} PRIVATE -fsanitize=fuzzer)
  file(GLOB Corpus CONFIGURE_DEPENDS corpus/${Name}/*)
  if(NOT Corpus)
    message(FATAL_ERROR "The fuzzer ${Name} has no corpus")
  endif()
  add_test(NAME Corpus.${Name} COMMAND fuzz_${Name} ${Corpus})
  set_property(GLOBAL APPEND PROPERTY CorvaneFuzzers ${Name})
endfunction()
