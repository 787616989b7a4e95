# The real program, started as a user would start it: it needs the launcher
# and the app module in data/ built first.
if(TARGET tst_launcher_program)
  add_dependencies(tst_launcher_program Velmora app)
  target_compile_definitions(tst_launcher_program PRIVATE
    VELMORA_PROGRAM="$<TARGET_FILE:Velmora>")
endif()
target_link_libraries(tst_launcher_windows_text PRIVATE velmora_windows_text velmora_launcher_config)
target_link_libraries(tst_launcher_windows_rules PRIVATE velmora_windows_text)
target_sources(tst_launcher_termination PRIVATE ${PROJECT_SOURCE_DIR}/launcher/termination_signal.cpp)
target_include_directories(tst_launcher_termination PRIVATE ${PROJECT_SOURCE_DIR}/launcher)
target_sources(tst_launcher_single_instance PRIVATE ${PROJECT_SOURCE_DIR}/launcher/single_instance.cpp)
target_include_directories(tst_launcher_single_instance PRIVATE ${PROJECT_SOURCE_DIR}/launcher)
target_link_libraries(tst_launcher_single_instance PRIVATE Qt6::Network velmora_windows_text)
target_sources(tst_launcher_toast_clicks PRIVATE ${PROJECT_SOURCE_DIR}/launcher/platform/windows/toast_clicks.cpp)
target_link_libraries(tst_launcher_toast_clicks PRIVATE velmora_windows_text)
