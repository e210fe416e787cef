# The compiler and linker flags Debian builds its packages with, as
# dpkg-buildflags gives them with every hardening feature turned on:
# _FORTIFY_SOURCE, -fstack-protector-strong, format-string checks, and the
# linker's -z relro and -z now; and position independent executables (PIE),
# which Debian's compilers make by default and CMake asks of any other.
#
#   varn_debian_build_flags()   applies them to the targets made after it in
#                               the calling scope (a block() around the parts
#                               that are installed: the programs, the drawing
#                               module and the libraries they link)
#
# The flags come first, as debhelper passes them, so the build type's own -O
# and -g still decide the optimisation. Sanitized builds do without them:
# _FORTIFY_SOURCE's checked functions hide accesses from AddressSanitizer.

option(VARN_DEBIAN_BUILD_FLAGS
       "Compile and link the installed programs with the hardening flags of dpkg-buildflags" ON)

include(CheckPIESupported)
check_pie_supported(LANGUAGES C CXX)

set(VARN_DEBIAN_FLAGS_FOUND OFF)
if(VARN_DEBIAN_BUILD_FLAGS AND NOT VARN_SANITIZE)
  find_program(DPKG_BUILDFLAGS dpkg-buildflags)
  if(DPKG_BUILDFLAGS)
    # Run in the source folder, whose path its -ffile-prefix-map takes out of
    # the objects.
    foreach(kind CPPFLAGS CFLAGS CXXFLAGS LDFLAGS)
      execute_process(
        COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                ${DPKG_BUILDFLAGS} --get ${kind}
        WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
        OUTPUT_VARIABLE VARN_DEBIAN_${kind}
        OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed (${status})")
      endif()
    endforeach()
    set(VARN_DEBIAN_FLAGS_FOUND ON)
    message(STATUS "Debian build flags: ${VARN_DEBIAN_CPPFLAGS} ${VARN_DEBIAN_CXXFLAGS} | "
                   "${VARN_DEBIAN_LDFLAGS}")
  else()
    message(STATUS "dpkg-buildflags not found: building without Debian's hardening flags")
  endif()
endif()

macro(varn_debian_build_flags)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  if(VARN_DEBIAN_FLAGS_FOUND)
    set(CMAKE_C_FLAGS "${VARN_DEBIAN_CPPFLAGS} ${VARN_DEBIAN_CFLAGS} ${CMAKE_C_FLAGS}")
    set(CMAKE_CXX_FLAGS "${VARN_DEBIAN_CPPFLAGS} ${VARN_DEBIAN_CXXFLAGS} ${CMAKE_CXX_FLAGS}")
    foreach(kind EXE SHARED MODULE)
      set(CMAKE_${kind}_LINKER_FLAGS "${VARN_DEBIAN_LDFLAGS} ${CMAKE_${kind}_LINKER_FLAGS}")
    endforeach()
  endif()
endmacro()
