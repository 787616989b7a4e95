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
target_sources(tst_launcher_first_frame PRIVATE ${PROJECT_SOURCE_DIR}/launcher/first_frame.cpp)
target_include_directories(tst_launcher_first_frame PRIVATE ${PROJECT_SOURCE_DIR}/launcher)
# The services as the program makes them: linked as the program links them
# (without the back-ends of data/platform.so), with that module built.
if(TARGET velmora_platform_module)
  target_sources(tst_launcher_services PRIVATE
    ${PROJECT_SOURCE_DIR}/launcher/launcher_services.cpp ${PROJECT_SOURCE_DIR}/launcher/module_services.cpp)
  target_link_libraries(tst_launcher_services PRIVATE velmora_platform_linux_base)
  add_dependencies(tst_launcher_services velmora_platform_module)
  target_compile_definitions(tst_launcher_services PRIVATE
    VELMORA_DATA_DIR="$<TARGET_FILE_DIR:velmora_platform_module>")
endif()
