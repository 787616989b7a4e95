# The root's and the shell's tests run on a screen as wide as a desktop's,
# where a window shown maximised gets the wide layout.
set_tests_properties(shell-root shell-root_member shell-desk_shell PROPERTIES
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_CURRENT_SOURCE_DIR}/shell/desktop_screen.json;VELMORA_TEST_TMP=${CMAKE_CURRENT_BINARY_DIR}/tmp")
# The layout check opens every screen twelve times (three widths, two
# languages, two sets of texts) on a desktop-sized screen: the longest run.
set_tests_properties(shell-screen_widths PROPERTIES TIMEOUT 900
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_CURRENT_SOURCE_DIR}/shell/desktop_screen.json;VELMORA_TEST_TMP=${CMAKE_CURRENT_BINARY_DIR}/tmp")
# Signs out from every screen of the screen table in two widths, two ways.
set_tests_properties(shell-root_member PROPERTIES TIMEOUT 900)
# The sheets' keys are tried in a laptop's window too.
set_tests_properties(shell-sheet_keys PROPERTIES
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_CURRENT_SOURCE_DIR}/shell/desktop_screen.json;VELMORA_TEST_TMP=${CMAKE_CURRENT_BINARY_DIR}/tmp")
