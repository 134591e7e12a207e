# rovu_launch_token(<variable> <default> <length> <pattern> <description>)
# A program's launch token as a cache setting, refused at configure time unless it has the
# length and the characters the program's starter passes.
function(rovu_launch_token variable default length pattern description)
    set(${variable} "${default}" CACHE STRING "${description}")
    string(LENGTH "${${variable}}" actual)
    if(NOT actual EQUAL ${length} OR NOT "${${variable}}" MATCHES "${pattern}")
        message(FATAL_ERROR "${variable} must be ${description}")
    endif()
endfunction()
