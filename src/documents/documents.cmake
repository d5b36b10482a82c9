# What the reports and economics documents share: their filters and filter lists, number texts and
# the farm heading; neither feature includes the other.
add_library(terral_documents STATIC
  documents/reportfilters.h
  documents/numbertext.h documents/numbertext.cpp
  documents/filterlists.h documents/filterlists.cpp
  documents/documentheading.h documents/documentheading.cpp
)
target_link_libraries(terral_documents PUBLIC terral_store Qt6::Core)
terral_layer_headers(terral_documents documents)

# The frame every printed page carries and the one way a PDF reaches the disk: needs fonts, so a
# QGuiApplication.
add_library(terral_documentprint STATIC
  documents/printframe.h documents/printframe.cpp
)
target_link_libraries(terral_documentprint PUBLIC terral_documents Qt6::Gui)
