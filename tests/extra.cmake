# Checks the decimal type against reference cases from an independent implementation.
add_executable(decimal_vectors ${CMAKE_CURRENT_SOURCE_DIR}/decimal_vectors.cpp)
target_link_libraries(decimal_vectors PRIVATE malvek_app)
add_test(NAME decimal_vectors COMMAND decimal_vectors ${MALVEK_TESTDATA_DIR}/decimal/vectors.tsv)
