# The tests of the Linux platform layer link it; those that talk D-Bus get a
# shorter time limit (each case also waits for at most a few seconds itself).
file(GLOB VELMORA_LINUX_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tst_*.cpp)
foreach(file ${VELMORA_LINUX_TESTS})
  get_filename_component(base ${file} NAME_WE)
  string(REGEX REPLACE "^tst_" "" name ${base})
  target_link_libraries(tst_linux_${name} PRIVATE velmora_platform_linux)
  target_include_directories(tst_linux_${name} PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  set_tests_properties(linux-${name} PROPERTIES TIMEOUT 120)
endforeach()

# The tray once more on a real X server (Xvfb) with a StatusNotifierItem host
# that the test registers on the session bus.
find_program(VELMORA_XVFB_RUN xvfb-run)
if(VELMORA_XVFB_RUN)
  add_test(NAME linux-system_tray-xcb
    COMMAND ${VELMORA_XVFB_RUN} -a -s "-screen 0 1024x768x24" $<TARGET_FILE:tst_linux_system_tray>)
  # libxkbcommon-x11 hands strndup() a buffer that is bounded but not
  # NUL-terminated, which AddressSanitizer's strict_string_checks reports
  # while Qt's xcb platform starts; that check is off for this test alone.
  set_tests_properties(linux-system_tray-xcb PROPERTIES TIMEOUT 120
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;VELMORA_TEST_TMP=${CMAKE_CURRENT_BINARY_DIR}/tmp"
    ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::strict_string_checks=0")
  # The window raised with a startup id on a real X server.
  add_test(NAME linux-widget_window_control-xcb
    COMMAND ${VELMORA_XVFB_RUN} -a -s "-screen 0 1024x768x24" $<TARGET_FILE:tst_linux_widget_window_control>)
  set_tests_properties(linux-widget_window_control-xcb PROPERTIES TIMEOUT 120
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;VELMORA_TEST_TMP=${CMAKE_CURRENT_BINARY_DIR}/tmp"
    ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::strict_string_checks=0")
endif()

# The notification service's name is one per session bus: the test that owns
# it and the test that needs it absent must not run at the same time.
set_tests_properties(linux-dbus_notifications linux-alerts_without_notifications
  PROPERTIES RESOURCE_LOCK session_notification_service)

# The real speech-dispatcher rows start, stop and kill a service of their own
# and bound how long its start and end may take: they run alone, so that the
# rest of the suite does not starve the service they time (about a minute).
set_tests_properties(linux-tts_speech PROPERTIES RUN_SERIAL TRUE TIMEOUT 300)
