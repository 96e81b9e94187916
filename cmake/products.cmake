# The program's parts as object libraries (one per folder), the platform layer
# of the host being built for, the static library that tests link, and the
# stub itself.

set(KELVOR_SRC ${PROJECT_SOURCE_DIR}/src)

if(KELVOR_HOST STREQUAL win32)
  # No -fdata-sections here: mingw-w64 then puts zero-initialised data into
  # .data$name sections that take room in the file (18 KB of the stub).
  set(KELVOR_PRODUCT_FLAGS -Os -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables -ffunction-sections)
else()
  # The decoder and the member pipeline are built for speed, the rest (start-up,
  # dialog, platform layer) for size; unused sections are dropped at link time.
  set(KELVOR_PRODUCT_FLAGS -Os -ffunction-sections -fdata-sections)
  set(KELVOR_SPEED_FLAGS -O2)
endif()
set(KELVOR_WARNINGS -Wall -Wextra -Wno-unused-parameter)

set(KELVOR_PART_LIBS)
foreach(part startup inflate extract ui platform)
  file(GLOB part_sources CONFIGURE_DEPENDS ${KELVOR_SRC}/${part}/*.cpp)
  if(part_sources)
    add_library(kelvor_${part} OBJECT ${part_sources})
    target_include_directories(kelvor_${part} PUBLIC ${KELVOR_SRC})
    target_compile_options(kelvor_${part} PRIVATE ${KELVOR_PRODUCT_FLAGS} ${KELVOR_WARNINGS})
    if(KELVOR_SPEED_FLAGS AND part MATCHES "^(inflate|extract)$")
      target_compile_options(kelvor_${part} PRIVATE ${KELVOR_SPEED_FLAGS})
    endif()
    list(APPEND KELVOR_PART_LIBS kelvor_${part})
  endif()
endforeach()

# The platform layer: the shared half and the host's own half; the entry
# point (the platform's task start-up) is kept apart so that tests bring
# their own main.
file(GLOB host_sources CONFIGURE_DEPENDS ${KELVOR_SRC}/host/common/*.cpp ${KELVOR_SRC}/host/${KELVOR_HOST}/*.cpp)
list(FILTER host_sources EXCLUDE REGEX "/entry\\.cpp$")
add_library(kelvor_host OBJECT ${host_sources})
target_include_directories(kelvor_host PUBLIC ${KELVOR_SRC})
target_compile_definitions(kelvor_host PRIVATE HOST_IMPLEMENTATION)
target_compile_options(kelvor_host PRIVATE ${KELVOR_PRODUCT_FLAGS} ${KELVOR_WARNINGS})

set(core_objects)
foreach(lib ${KELVOR_PART_LIBS} kelvor_host)
  list(APPEND core_objects $<TARGET_OBJECTS:${lib}>)
endforeach()
add_library(kelvor_core STATIC ${core_objects})
target_include_directories(kelvor_core PUBLIC ${KELVOR_SRC})
if(KELVOR_HOST STREQUAL win32)
  target_link_libraries(kelvor_core PUBLIC user32 gdi32 kernel32)
else()
  target_link_libraries(kelvor_core PUBLIC ${CMAKE_DL_LIBS})
endif()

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
  add_executable(kelvorsfx ${KELVOR_SRC}/host/${KELVOR_HOST}/entry.cpp ${KELVOR_RESOURCES})
  if(KELVOR_RESOURCES)
    target_include_directories(kelvorsfx PRIVATE ${resource_dir} ${generated_resource_dir})
  endif()
  # Only for the C++ source: windres takes none of the compiler's options.
  target_compile_options(kelvorsfx PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${KELVOR_PRODUCT_FLAGS} ${KELVOR_WARNINGS}>)
  target_link_libraries(kelvorsfx PRIVATE kelvor_core)
  set_target_properties(kelvorsfx PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${DIST_DIR})
  if(KELVOR_HOST STREQUAL win32)
    target_link_options(kelvorsfx PRIVATE -static -s -mwindows -Wl,--gc-sections)
    # Replace the linker's DOS program by one that prints our notice.
    add_custom_command(TARGET kelvorsfx POST_BUILD
      COMMAND python3 ${PROJECT_SOURCE_DIR}/tools/dos_part.py $<TARGET_FILE:kelvorsfx>
      VERBATIM)
  else()
    target_link_options(kelvorsfx PRIVATE -s -Wl,--gc-sections -Wl,--as-needed)
  endif()
endif()
