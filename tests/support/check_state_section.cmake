# Fails when a library of the system holds writable data outside the section that every run
# resets (veq_state): such data would outlive a run and carry one session into the next. Run as
# cmake -DOBJDUMP=... "-DLIBRARIES=a.a;b.a" -P check_state_section.cmake.
cmake_minimum_required(VERSION 3.25)
set(faults)
foreach(library ${LIBRARIES})
  execute_process(COMMAND ${OBJDUMP} -t -C ${library} OUTPUT_VARIABLE table RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${OBJDUMP} could not read ${library}")
  endif()
  string(REPLACE "\n" ";" lines "${table}")
  set(member "")
  foreach(line ${lines})
    if(line MATCHES "^(.+):[ \t]+file format")
      set(member "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^[0-9a-f]+ [^\t]* O (\\.(data|bss|tdata|tbss)[^ \t]*)\t[0-9a-f]+ (.*)$")
      set(section "${CMAKE_MATCH_1}")
      set(name "${CMAKE_MATCH_3}")
      # Read-only after relocation, AddressSanitizer's one-definition markers and the compiler's
      # reference to the exception personality routine (set by the loader, never written) are
      # no state.
      if(NOT section MATCHES "^\\.data\\.rel\\.ro" AND NOT name MATCHES "^__odr_asan"
         AND NOT name MATCHES "DW\\.ref\\.__gxx_personality_v0$")
        list(APPEND faults "  ${member}: ${name} (${section})")
      endif()
    endif()
  endforeach()
endforeach()
if(faults)
  string(REPLACE ";" "\n" faults "${faults}")
  message(FATAL_ERROR "Writable data outside the section a run resets; mark it VEQ_STATE:\n${faults}")
endif()
message(STATUS "Every writable record of ${LIBRARIES} is in the reset section")
