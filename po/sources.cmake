# The sources whose texts go into the gettext catalog: the layers without Qt (the window's own texts are Qt
# Linguist's). Shared by the build's `pot` target and the test that checks the catalog template against the sources.
set(QM4_PO_LAYERS config device session cli agent)
set(QM4_XGETTEXT_OPTIONS
    --language=C++ --from-code=UTF-8 --sort-by-file --add-comments=TRANSLATORS: --no-wrap
    --keyword=Translate --keyword=TranslateText --keyword=QM4_N_ --package-name=qm4-config --msgid-bugs-address=https://www.tarnwell.example/qm4-config)

# The sources relative to root, in a stable order.
function(qm4_po_sources out root)
  set(files)
  foreach(layer IN LISTS QM4_PO_LAYERS)
    file(GLOB_RECURSE found RELATIVE ${root} ${root}/src/${layer}/*.cpp ${root}/src/${layer}/*.h)
    list(APPEND files ${found})
  endforeach()
  list(SORT files)
  set(${out} ${files} PARENT_SCOPE)
endfunction()
