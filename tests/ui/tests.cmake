# The table of kept writes runs every write of the app four ways (left, made
# again while held, a gateway's page, a sign-out meanwhile): the kit's longest
# run, about two minutes alone under the sanitizers.
set_tests_properties(ui-kept_writes PROPERTIES TIMEOUT 900)
