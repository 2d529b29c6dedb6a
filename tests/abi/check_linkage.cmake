# The system library must import the platform functions, never carry a copy of
# them, and must not bind its own references locally: otherwise a real platform
# library, or a program that defines a platform function, could not replace the
# stand-ins. Run as: cmake -DSYSTEM_LIB=... -DPLATFORM_LIB=... -P check_linkage.cmake
cmake_minimum_required(VERSION 3.25)
foreach(tool nm readelf)
  find_program(${tool}_program ${tool} REQUIRED)
endforeach()

function(dynamic_symbols lib mode out)
  execute_process(COMMAND ${nm_program} -D ${mode} --format=posix ${lib}
    OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "nm failed on ${lib}")
  endif()
  string(REGEX MATCHALL "(^|\n)[A-Za-z_][A-Za-z0-9_@.]*" names "${listing}")
  list(TRANSFORM names STRIP)
  list(TRANSFORM names REPLACE "@.*" "")
  set(${out} ${names} PARENT_SCOPE)
endfunction()

dynamic_symbols(${PLATFORM_LIB} --defined-only platform_defined)
dynamic_symbols(${SYSTEM_LIB} --defined-only system_defined)
dynamic_symbols(${SYSTEM_LIB} --undefined-only system_imported)
list(LENGTH platform_defined platform_count)
if(platform_count LESS 30)
  message(FATAL_ERROR "only ${platform_count} symbols found in ${PLATFORM_LIB}")
endif()

set(copied)
foreach(name IN LISTS platform_defined)
  if(name IN_LIST system_defined)
    list(APPEND copied ${name})
  endif()
endforeach()
if(copied)
  message(FATAL_ERROR "the system library defines platform symbols: ${copied}")
endif()

# The functions the system is known to call come in through the dynamic linker.
foreach(name path_kestova_prefix product_model_or_base_model product_info_by_name_or_desc
             platform_hooks_init fbuf_open xml_input_match2)
  if(NOT name IN_LIST system_imported)
    message(FATAL_ERROR "the system library does not import ${name}")
  endif()
endforeach()

execute_process(COMMAND ${readelf_program} -d ${SYSTEM_LIB} OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "readelf failed on ${SYSTEM_LIB}")
endif()
if(dynamic MATCHES "SYMBOLIC|BIND_NOW|\\(BIND")
  message(FATAL_ERROR "the system library binds its references early or locally:\n${dynamic}")
endif()
if(NOT dynamic MATCHES "NEEDED[^\n]*libvorex-platform\\.so\\.1")
  message(FATAL_ERROR "the system library does not name libvorex-platform.so.1:\n${dynamic}")
endif()
message(STATUS "${platform_count} platform symbols, none defined in the system library")
