# What scripts/dependency-graph leaves out of docs/dependencies.svg: the warning flags that
# every target links, Qt's and the system's own targets behind Qt6::Widgets, the library files
# behind pkg-config's targets, GoogleTest, and the test programs and their main(). What stays
# is every library and program of the project, the test support included, and the outside
# libraries each of them links.
set(GRAPHVIZ_GRAPH_NAME "kestrin")
set(GRAPHVIZ_IGNORE_TARGETS
    "kestrin_warnings;kestrin_test_build_flags;kestrin_test_headers;kestrin_gui_test_headers;/.*;.*_resources_.*;Qt6::(Core|Gui|Platform|moc|rcc|uic|Test)$;Threads::.*;Wrap.*;OpenGL::.*;X11::.*;GTest::.*;.*_test$;kestrin_gui_test_main;kestrin_close_window")
set(GRAPHVIZ_GENERATE_PER_TARGET FALSE)
set(GRAPHVIZ_GENERATE_DEPENDERS FALSE)
