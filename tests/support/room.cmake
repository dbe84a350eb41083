# The archive tests run the packer program.
add_dependencies(${test_target} pack)
