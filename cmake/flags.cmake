# How code is compiled for the two machines. The flavour concerns the host's code; images are the same in all three.
set(CORVANE_FLAVOUR optimised CACHE STRING "optimised, check (with sanitizers) or fuzz (with coverage too)")

set(CMAKE_CXX_STANDARD 23)
set(CMAKE_CXX_EXTENSIONS ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
include_directories(${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
add_compile_options(-Wall -Wextra -Werror -Wno-missing-field-initializers -Wno-missing-designated-field-initializers
                    -Wno-c23-extensions -funsigned-char)

# All that goes into an image or its twin. Nothing runs before the entry point or after it.
set(PortableFlags -fno-exceptions -fno-rtti -fno-threadsafe-statics -fno-c++-static-destructors -Wglobal-constructors)

set(ImageFlags --target=aarch64-w64-windows-gnu -ffreestanding -fbuiltin -mno-stack-arg-probe -mno-ms-bitfields
    -fno-unwind-tables -fno-asynchronous-unwind-tables -nostdinc++ -nostdlibinc -Os -flto
    -ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${PROJECT_BINARY_DIR}=build
    "SHELL:-include ${PROJECT_SOURCE_DIR}/platform/image/libc/__config_site"
    "SHELL:-isystem /usr/lib/llvm-19/include/c++/v1" "SHELL:-isystem ${PROJECT_SOURCE_DIR}/platform/image/libc")

# A made-up language, so that CMake links images with a command of ours.
set(CMAKE_EFI_LINK_EXECUTABLE
    "lld-link-19 /lldmingw /nodefaultlib /Brepro /nxcompat /machine:arm64 /entry:ImageEntry /opt:ref,icf /debug \
<LINK_FLAGS> <OBJECTS> <LINK_LIBRARIES> /out:<TARGET>")
set(CMAKE_CXX_IMPLICIT_LINK_LIBRARIES "")
set(CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES "")

set(HostFlags -fPIC -fvisibility=hidden -ffunction-sections -fdata-sections)
set(HostLinkFlags -fuse-ld=lld -Wl,--gc-sections)
if(CORVANE_FLAVOUR STREQUAL optimised)
  list(APPEND HostFlags -O2 -gline-tables-only)
else()
  set(Sanitizers -fsanitize=address,undefined -fno-sanitize=function,vptr -fno-sanitize-recover=all)
  list(APPEND HostFlags ${Sanitizers} -gline-tables-only -fno-omit-frame-pointer -D_GLIBCXX_ASSERTIONS)
  list(APPEND HostLinkFlags ${Sanitizers})
endif()
if(CORVANE_FLAVOUR STREQUAL fuzz)
  list(APPEND HostFlags -O1 -fsanitize=fuzzer-no-link)
  list(APPEND HostLinkFlags -fsanitize=fuzzer-no-link)
endif()
