# The check of the translation keys reads the app's own sources.
target_compile_definitions(tst_core_translation_keys PRIVATE VELMORA_APP_SOURCES="${PROJECT_SOURCE_DIR}/app")

# Every post and upload of app/ goes through the app's writes, and no
# co_await holds a temporary GCC 12 destroys twice (scripts/check-writes).
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME core-writes_rule COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/check-writes)
endif()
