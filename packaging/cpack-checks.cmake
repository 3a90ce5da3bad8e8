# Read by cpack for each generator, when it makes the packages.

if(CPACK_GENERATOR STREQUAL "DEB")
    # Depends comes from dpkg-shlibdeps, which reads the binaries through file;
    # without them CPack would quietly make packages that depend on nothing.
    foreach(program IN ITEMS dpkg-shlibdeps file)
        find_program(found_${program} ${program})
        if(NOT found_${program})
            message(FATAL_ERROR "${program} is missing, so the packages would lack their dependencies. "
                "Install the Debian packages dpkg-dev and file.")
        endif()
    endforeach()
    # Each package's synopsis is the first line of its own description, not
    # one summary shared by both.
    unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
endif()
