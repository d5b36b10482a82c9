# The application shell: main window with its page set and menu, login dialog,
# desktop services and the application's error box.
add_library(terral_app STATIC
  app/application.h app/application.cpp
  app/desktopservices.h app/desktopservices.cpp
  app/session.h app/session.cpp
  app/tiles.h app/tiles.cpp
  app/logindialog.h app/logindialog.cpp
  app/mainwindow.h app/mainwindow.cpp
  app/farmshell.h app/farmshell.cpp
  app/farminstance.h app/farminstance.cpp
)
target_link_libraries(terral_app PUBLIC terral_farm terral_oldfile terral_pages terral_searchpage terral_reportpage terral_economicspage Qt6::Widgets Qt6::Svg Qt6::Network)
terral_layer_headers(terral_app app)

# The program.
add_executable(terral app/main.cpp)
target_link_libraries(terral PRIVATE terral_app)

# Build-time helper: the user manual's screenshots, taken from the program as built.
add_executable(terral-screens app/screenshots.cpp)
target_link_libraries(terral-screens PRIVATE terral_app)
