# HARLUNE_SANITIZE=address|thread|undefined builds every target of this tree
# with that sanitizer: our code, the JUCE module code compiled into the
# plug-in's shared code (so ThreadSanitizer sees JUCE's locks too), the tests.
# A sanitizer tree is for running tests: its plug-ins load only into hosts
# built with the same sanitizer.

set(HARLUNE_SANITIZE "" CACHE STRING "Build everything with this sanitizer: address, thread, undefined, or empty")
set_property(CACHE HARLUNE_SANITIZE PROPERTY STRINGS "" address thread undefined)

if(HARLUNE_SANITIZE)
    if(NOT HARLUNE_SANITIZE MATCHES "^(address|thread|undefined)$")
        message(FATAL_ERROR "HARLUNE_SANITIZE must be address, thread, undefined or empty, not '${HARLUNE_SANITIZE}'")
    endif()

    # Readable stacks; and a report of undefined behaviour ends the run like
    # the other two sanitizers' reports, so a test cannot pass over one.
    add_compile_options(-fsanitize=${HARLUNE_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${HARLUNE_SANITIZE})
endif()
