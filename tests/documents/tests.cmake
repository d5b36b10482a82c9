terral_test(tst_outputdocument documents/tst_outputdocument.cpp documents/failingdocuments.h LIBS terral_core)
# Saves a document as the exports do, for the full-disk test that runs it on a file system of its own.
add_executable(documentsaver documents/documentsaver.cpp)
target_link_libraries(documentsaver PRIVATE terral_core)
target_compile_definitions(tst_outputdocument PRIVATE DOCUMENT_SAVER="$<TARGET_FILE:documentsaver>")
add_dependencies(tst_outputdocument documentsaver)
