# HARLUNE_SANITIZE builds every target of this tree with one or more
# sanitizers: address, thread or undefined, or address and undefined
# together ("address,undefined"). It covers our code, the JUCE module code
# compiled into the plug-in's shared code (so ThreadSanitizer sees JUCE's
# locks too) and the tests. A sanitizer tree is for running tests: its
# plug-ins load only into hosts built with the same sanitizers.

set(HARLUNE_SANITIZE "" CACHE STRING "Build everything with these sanitizers: address, thread, undefined, address,undefined, or empty")
set_property(CACHE HARLUNE_SANITIZE PROPERTY STRINGS "" address thread undefined "address,undefined")

if(HARLUNE_SANITIZE)
    if(NOT HARLUNE_SANITIZE MATCHES "^(address|thread|undefined|address,undefined|undefined,address)$")
        message(FATAL_ERROR "HARLUNE_SANITIZE must be address, thread, undefined, address,undefined or empty, not '${HARLUNE_SANITIZE}'")
    endif()

    # GCC leaves one kind of undefined behaviour out of "undefined": a float
    # converted to an integer that cannot hold it (a NaN, or beyond its
    # range), which values from a host can reach.
    set(sanitizers "${HARLUNE_SANITIZE}")
    if(sanitizers MATCHES "undefined")
        string(APPEND sanitizers ",float-cast-overflow")
    endif()

    # Readable stacks; and a report of undefined behaviour ends the run like
    # the other two sanitizers' reports, so a test cannot pass over one.
    add_compile_options(-fsanitize=${sanitizers} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${sanitizers})
endif()
