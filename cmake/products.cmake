# The program's parts as static libraries, one per folder of src/, linked
# along the direction of the layers (cmake/layers.cmake; each may use only
# what lies below it):
#
#   host -> common -> platform -> inflate -> extract -> ui -> startup
#
# Each library's include scope holds only its own folder's interface (the
# headers at the top of the folder), passed on to the libraries above it, so
# that a header of a higher folder, or one of a lower folder's subfolders
# (host/posix/...), is simply not found. Where a lower part calls a higher
# one (the decoder's stage calls, the fatal message, the catalogue's texts,
# the meter), the lower part declares the call and the higher part, or a
# test, provides it. Then the stub itself.

set(KELVOR_SRC ${PROJECT_SOURCE_DIR}/src)
include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)
# The host at the bottom is built from its shared half and this host's own
# half; the layers above it each from their folder.
list(GET KELVOR_LAYERS 0 bottom)
if(NOT bottom STREQUAL host)
  message(FATAL_ERROR "cmake/layers.cmake: the bottom layer must be host, not ${bottom}")
endif()
set(KELVOR_UPPER_LAYERS ${KELVOR_LAYERS})
list(REMOVE_AT KELVOR_UPPER_LAYERS 0)

if(KELVOR_HOST STREQUAL win32)
  # No -fdata-sections here: mingw-w64 then puts zero-initialised data into
  # .data$name sections that take room in the file (18 KB of the stub).
  # No frame pointer and the 4-byte stack alignment that Win32 itself
  # guarantees: about 1.3 KB less code. The SSE code (the CRC-32 fold) is
  # safe with it: GCC then assumes only 4 bytes of incoming alignment and
  # realigns the stack of any function whose locals need more.
  # Link-time optimisation across the layers (inlining and dropping what no
  # caller needs over the libraries' borders): about 7 KB less. The objects
  # keep their ordinary code beside it, so that the test programs, linked
  # without it, link as before.
  set(KELVOR_PRODUCT_FLAGS -Os -fomit-frame-pointer -mpreferred-stack-boundary=2 -fno-exceptions -fno-rtti
      -fno-asynchronous-unwind-tables -ffunction-sections -flto -ffat-lto-objects)
  # Everything else in this tree (tests, mksfx.exe) links that ordinary code:
  # the linker's plugin would otherwise read the optimiser's form as well
  # and find the inline functions of the C++ library twice. The stub turns
  # it back on below.
  add_link_options(-fno-use-linker-plugin)
else()
  # The decoder, the member pipeline and the CRC-32 are built for speed, the
  # rest (start-up, dialog, platform layer) for size; unused sections are
  # dropped at link time.
  # No unwind tables: nothing in the stub throws (the recovery point is a
  # longjmp), and the tables were some 10 % of its code.
  set(KELVOR_PRODUCT_FLAGS -Os -ffunction-sections -fdata-sections -fno-exceptions -fno-asynchronous-unwind-tables)
  set(KELVOR_SPEED_FLAGS -O2)
  set(KELVOR_SPEED_PARTS common inflate extract)
endif()
set(KELVOR_WARNINGS -Wall -Wextra -Wno-unused-parameter)
if(KELVOR_WERROR)
  list(APPEND KELVOR_WARNINGS -Werror)
endif()

# An include folder that holds nothing but links to the files at the top of
# src/<folder>, so that "folder/header.h" is found and neither another
# folder's header nor one in a subfolder of this one is. The links follow the
# folder's files (a new header reconfigures the tree).
function(kelvor_include_scope target folder)
  set(scope ${CMAKE_BINARY_DIR}/interfaces/${folder})
  file(GLOB interface LIST_DIRECTORIES false CONFIGURE_DEPENDS ${KELVOR_SRC}/${folder}/*)
  file(MAKE_DIRECTORY ${scope}/${folder})
  foreach(header ${interface})
    get_filename_component(name ${header} NAME)
    if(NOT IS_SYMLINK ${scope}/${folder}/${name})
      file(CREATE_LINK ${header} ${scope}/${folder}/${name} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} PUBLIC ${scope})
endfunction()

# The whole of src/host, subfolders and all, for the host's own sources and
# the stub's entry point; no library above the host sees it.
set(KELVOR_HOST_OWN_SCOPE ${CMAKE_BINARY_DIR}/interfaces/host_own)
if(NOT IS_SYMLINK ${KELVOR_HOST_OWN_SCOPE}/host)
  file(MAKE_DIRECTORY ${KELVOR_HOST_OWN_SCOPE})
  file(CREATE_LINK ${KELVOR_SRC}/host ${KELVOR_HOST_OWN_SCOPE}/host SYMBOLIC)
endif()

# The platform layer at the bottom: the shared half and the host's own half;
# the entry point (the platform's task start-up) belongs to the stub, so that
# tests bring their own main.
file(GLOB_RECURSE host_sources CONFIGURE_DEPENDS ${KELVOR_SRC}/host/common/*.cpp ${KELVOR_SRC}/host/${KELVOR_HOST}/*.cpp)
list(FILTER host_sources EXCLUDE REGEX "/entry\\.cpp$")
add_library(kelvor_host STATIC ${host_sources})
kelvor_include_scope(kelvor_host host)
target_include_directories(kelvor_host PRIVATE ${KELVOR_HOST_OWN_SCOPE})
target_compile_options(kelvor_host PRIVATE ${KELVOR_PRODUCT_FLAGS} ${KELVOR_WARNINGS})
if(KELVOR_SPEED_FLAGS)
  # The heap, which the decoder asks for about a hundred table blocks per
  # Deflate block with fixed codes: at -Os their zero-filling becomes a
  # byte-wise "rep stos", slower than the C library's memset.
  set_source_files_properties(${KELVOR_SRC}/host/posix/kernel/kernel.cpp
    TARGET_DIRECTORY kelvor_host PROPERTIES COMPILE_OPTIONS "${KELVOR_SPEED_FLAGS}")
endif()
if(KELVOR_HOST STREQUAL win32)
  target_link_libraries(kelvor_host PUBLIC user32 gdi32 kernel32 ntdll shell32)
else()
  target_link_libraries(kelvor_host PUBLIC ${CMAKE_DL_LIBS})
endif()

set(below kelvor_host)
foreach(part ${KELVOR_UPPER_LAYERS})
  file(GLOB part_sources CONFIGURE_DEPENDS ${KELVOR_SRC}/${part}/*.cpp)
  add_library(kelvor_${part} STATIC ${part_sources})
  kelvor_include_scope(kelvor_${part} ${part})
  target_link_libraries(kelvor_${part} PUBLIC ${below})
  target_compile_options(kelvor_${part} PRIVATE ${KELVOR_PRODUCT_FLAGS} ${KELVOR_WARNINGS})
  if(KELVOR_SPEED_FLAGS AND part IN_LIST KELVOR_SPEED_PARTS)
    target_compile_options(kelvor_${part} PRIVATE ${KELVOR_SPEED_FLAGS})
  endif()
  set(below kelvor_${part})
endforeach()

# Every library, bottom first (KELVOR_LIBRARIES: the fuzz targets instrument
# each of them), and top first as one link group for the programs that link
# the whole stack.
set(KELVOR_LIBRARIES)
foreach(part ${KELVOR_LAYERS})
  list(APPEND KELVOR_LIBRARIES kelvor_${part})
endforeach()
set(KELVOR_ALL_LIBS ${KELVOR_LIBRARIES})
list(REVERSE KELVOR_ALL_LIBS)
string(REPLACE ";" "," KELVOR_ALL_LIBS "${KELVOR_ALL_LIBS}")

# The Windows stub's resources (manifest, icon, version information), with
# the project's version filled into the manifest and the version header.
set(KELVOR_RESOURCES)
if(KELVOR_HOST STREQUAL win32)
  enable_language(RC)
  set(resource_dir ${KELVOR_SRC}/host/win32/resources)
  set(generated_resource_dir ${CMAKE_BINARY_DIR}/resources)
  set(KELVOR_VERSION_QUAD ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
  configure_file(${resource_dir}/kelvorsfx.manifest.in ${generated_resource_dir}/kelvorsfx.manifest @ONLY)
  configure_file(${resource_dir}/kelvorsfx_version.h.in ${generated_resource_dir}/kelvorsfx_version.h @ONLY)
  set(KELVOR_RESOURCES ${resource_dir}/kelvorsfx.rc)
  set_property(SOURCE ${KELVOR_RESOURCES} APPEND PROPERTY OBJECT_DEPENDS
    ${resource_dir}/kelvorsfx.ico ${generated_resource_dir}/kelvorsfx.manifest
    ${generated_resource_dir}/kelvorsfx_version.h)
endif()

if(EXISTS ${KELVOR_SRC}/host/${KELVOR_HOST}/entry.cpp)
  # The entry point calls ProgramDriver: the one call up the layers.
  add_executable(kelvorsfx ${KELVOR_SRC}/host/${KELVOR_HOST}/entry.cpp ${KELVOR_RESOURCES})
  target_include_directories(kelvorsfx PRIVATE ${KELVOR_HOST_OWN_SCOPE})
  if(KELVOR_RESOURCES)
    target_include_directories(kelvorsfx PRIVATE ${resource_dir} ${generated_resource_dir})
  endif()
  # Only for the C++ source: windres takes none of the compiler's options.
  target_compile_options(kelvorsfx PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${KELVOR_PRODUCT_FLAGS} ${KELVOR_WARNINGS}>)
  # Linked as one group that the linker rescans: a call up the layers (the
  # stage's meter moves, the decoder's stage calls) may be the only use of an
  # object in a library that came earlier on the command line.
  target_link_libraries(kelvorsfx PRIVATE "$<LINK_GROUP:RESCAN,${KELVOR_ALL_LIBS}>")
  set_target_properties(kelvorsfx PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${DIST_DIR})
  if(KELVOR_HOST STREQUAL win32)
    # Started at StubStart (entry.cpp), without the C runtime's start-up, and
    # so without the run-time fix-ups that importing a library's data
    # without a declaration would need: such an import fails the link.
    # One partition for the link-time code generation: split in two, GCC 12
    # stopped with an internal error in its symbol table (in a host function,
    # during dead-store elimination) once the decoder kept its fixed tables.
    # The stub is small enough that one partition costs nothing but a core.
    target_link_options(kelvorsfx PRIVATE ${KELVOR_PRODUCT_FLAGS} -flto-partition=one -fuse-linker-plugin -static -s -mwindows -nostartfiles
                        -Wl,-e,_StubStart -Wl,--disable-auto-import -Wl,--gc-sections
                        -Wl,-T,${PROJECT_SOURCE_DIR}/cmake/win32_stub_sections.ld)
    # Subtle: the linker (binutils 2.40) crashes when, after the link-time
    # code generation, it still has to take a member out of the C library or
    # libgcc. So every function the stub takes from them is named here and
    # taken in the first pass. A call of a further C library function (or a
    # 64-bit operation of libgcc) needs its name added here; without it the
    # link ends with "ld terminated with signal 11".
    set(stub_runtime_functions ___chkstk_ms ___divdi3 ___udivdi3 _free _longjmp _malloc _memcmp _memcpy _memmove
        _memset _realloc _setjmp3 _strcmp _strcpy _strlen _strncmp _strpbrk)
    list(TRANSFORM stub_runtime_functions PREPEND "-Wl,-u,")
    target_link_options(kelvorsfx PRIVATE ${stub_runtime_functions})
    set_property(TARGET kelvorsfx APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/win32_stub_sections.ld)
    # Replace the linker's DOS program by one that prints our notice.
    add_custom_command(TARGET kelvorsfx POST_BUILD
      COMMAND python3 ${PROJECT_SOURCE_DIR}/tools/dos_part.py $<TARGET_FILE:kelvorsfx>
      VERBATIM)
  else()
    # The C++ runtime linked in: the shared one costs more resident memory
    # at start-up (its relocations alone, about 1.4 MB) than all the rest of
    # a whole extraction; linked in, only the parts the host uses come along.
    target_link_options(kelvorsfx PRIVATE -s -Wl,--gc-sections -Wl,--as-needed -static-libstdc++ -static-libgcc)
  endif()
endif()
