# The generated corpus of suppliers' documents and its comparison with what the program reads; the
# tests and the benchmarks both link it.
if(NOT TARGET malvek_corpus)
  add_library(malvek_corpus STATIC
    ${CMAKE_CURRENT_LIST_DIR}/model.cpp
    ${CMAKE_CURRENT_LIST_DIR}/forms.cpp
    ${CMAKE_CURRENT_LIST_DIR}/writers.cpp
    ${CMAKE_CURRENT_LIST_DIR}/compare.cpp)
  target_link_libraries(malvek_corpus PUBLIC malvek_readers)
  # Its headers are reached as "support/corpus/...", as the tests' other helpers are.
  target_include_directories(malvek_corpus PUBLIC ${CMAKE_CURRENT_LIST_DIR}/../..)
endif()
