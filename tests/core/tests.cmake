# The check of the translation keys reads the app's own sources.
target_compile_definitions(tst_core_translation_keys PRIVATE VELMORA_APP_SOURCES="${PROJECT_SOURCE_DIR}/app")
