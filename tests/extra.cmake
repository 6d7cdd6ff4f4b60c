# Checks the decimal type against reference cases from an independent implementation.
add_executable(decimal_vectors ${CMAKE_CURRENT_SOURCE_DIR}/decimal_vectors.cpp)
target_link_libraries(decimal_vectors PRIVATE malvek_app)
add_test(NAME decimal_vectors COMMAND decimal_vectors ${MALVEK_TESTDATA_DIR}/decimal/vectors.tsv)

# What the document readers make of a file, as JSON: a driver for the reader tests and outside checks.
add_executable(read_probe ${CMAKE_CURRENT_SOURCE_DIR}/app/importer/read_probe.cpp)
target_link_libraries(read_probe PRIVATE malvek_app)
target_include_directories(read_probe PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
add_dependencies(${MALVEK_TEST_TARGET_readers_test} read_probe)
target_compile_definitions(${MALVEK_TEST_TARGET_readers_test} PRIVATE MALVEK_READ_PROBE="$<TARGET_FILE:read_probe>")

# Prints the parse of one supplier document as JSON, for checks from outside; not a test itself.
add_executable(parse_probe ${CMAKE_CURRENT_SOURCE_DIR}/app/importer/parse_probe.cpp)
target_link_libraries(parse_probe PRIVATE malvek_app)
target_include_directories(parse_probe PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})

# The child that the kill test stops at many moments of its first opening.
add_executable(store_open_child ${CMAKE_CURRENT_SOURCE_DIR}/app/store/store_open_child.cpp)
target_link_libraries(store_open_child PRIVATE malvek_app)
add_dependencies(${MALVEK_TEST_TARGET_storage_kill_test} store_open_child)
target_compile_definitions(${MALVEK_TEST_TARGET_storage_kill_test} PRIVATE STORE_OPEN_CHILD="$<TARGET_FILE:store_open_child>")

# The child that the backup kill test stops at moments of a copy, a restore and an export.
add_executable(backup_kill_child ${CMAKE_CURRENT_SOURCE_DIR}/app/backup/backup_kill_child.cpp)
target_link_libraries(backup_kill_child PRIVATE malvek_app)
add_dependencies(${MALVEK_TEST_TARGET_backup_kill_test} backup_kill_child)
target_compile_definitions(${MALVEK_TEST_TARGET_backup_kill_test} PRIVATE BACKUP_KILL_CHILD="$<TARGET_FILE:backup_kill_child>")

# The tests and the probes read documents through the reading child, as the program does.
# (Given to test_main.cpp alone: the test executables share its target's precompiled header, which
# a definition they lack would make unusable to them.)
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/test_main.cpp PROPERTIES
  COMPILE_DEFINITIONS MALVEK_READER="$<TARGET_FILE:malvek_reader>")
# The executables wait for it, not the shared object library: its precompiled header, which every
# test's compile waits for, needs nothing of ours and is made while the libraries compile.
foreach(t ${TEST_TARGETS} read_probe parse_probe)
  add_dependencies(${t} malvek_reader)
endforeach()
foreach(t read_probe parse_probe)
  target_compile_definitions(${t} PRIVATE MALVEK_READER="$<TARGET_FILE:malvek_reader>")
endforeach()

# The start-up test runs a copy of the program in a folder of its own.
add_dependencies(${MALVEK_TEST_TARGET_startup_test} malvek)
target_compile_definitions(${MALVEK_TEST_TARGET_startup_test} PRIVATE MALVEK_PROGRAM="$<TARGET_FILE:malvek>")

# The reading child's stand-in that fails on purpose, for the tests of the side that waits for it.
add_executable(reader_stub ${CMAKE_CURRENT_SOURCE_DIR}/app/importer/reader_stub.cpp)
target_link_libraries(reader_stub PRIVATE malvek_app)
foreach(t ${MALVEK_TEST_TARGET_readers_test} ${MALVEK_TEST_TARGET_run_import_test})
  add_dependencies(${t} reader_stub)
  target_compile_definitions(${t} PRIVATE MALVEK_READER_STUB="$<TARGET_FILE:reader_stub>"
    MALVEK_READER="$<TARGET_FILE:malvek_reader>")
endforeach()

# Renders the generated suppliers' documents of a run of seeds and judges what the program reads.
add_executable(corpus_probe ${CMAKE_CURRENT_SOURCE_DIR}/app/importer/corpus_probe.cpp)
target_link_libraries(corpus_probe PRIVATE malvek_corpus)
target_link_libraries(${MALVEK_TEST_TARGET_supplier_corpus_test} PRIVATE malvek_corpus)

# The judgement of the reference documents' readings, by the rules of their sets.
target_sources(${MALVEK_TEST_TARGET_reference_documents_test} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support/reference_judge.cpp)
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/support/reference_judge.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)

# No two folders include each other, in the core or the widgets, and the core no widget header.
add_test(NAME include_circles
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}/src -P ${PROJECT_SOURCE_DIR}/tools/include_circles.cmake)
# The check itself, on a small tree holding one circle of each kind (between sub-folders, through
# "../" and <app/...> includes, in the widgets) and a core file including a widget header.
add_test(NAME include_circles_found
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR}/fixtures/include_circles
          -P ${PROJECT_SOURCE_DIR}/tools/include_circles.cmake)
set_tests_properties(include_circles_found PROPERTIES PASS_REGULAR_EXPRESSION
  "circle: alpha -> alpha/sub -> alpha.*circle: alpha -> beta -> alpha.*circle: delta -> epsilon -> delta.*circle: ui/pane -> ui/shell -> ui/pane.*3 in the core, 1 in the widgets; core files including widget headers: 1")
