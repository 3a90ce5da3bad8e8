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
    # Where the tree was configured to install decides the library folder
    # (multiarch only under /usr) and the prefix in morvane.pc.
    if(NOT CPACK_MORVANE_INSTALL_PREFIX STREQUAL CPACK_PACKAGING_INSTALL_PREFIX)
        message(FATAL_ERROR "The packages install under ${CPACK_PACKAGING_INSTALL_PREFIX}, but this tree was configured "
            "for ${CPACK_MORVANE_INSTALL_PREFIX}. Configure it with -DCMAKE_INSTALL_PREFIX=${CPACK_PACKAGING_INSTALL_PREFIX} "
            "(as the presets do).")
    endif()
    # Each package's synopsis is the first line of its own description, not
    # one summary shared by both.
    unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
endif()
