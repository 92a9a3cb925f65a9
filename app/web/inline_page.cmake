# Puts the page together: page.html with the module (its WebAssembly already
# inlined), the sound's worklet and the page's script (SCRIPT) written into
# it, all inside one function so that the page adds nothing to the window but
# what the script adds. Run as
#   cmake -DPAGE_DIR=... -DMODULE=... -DSCRIPT=... -DOUTPUT=... -P inline_page.cmake
file(READ ${PAGE_DIR}/page.html page)
file(READ ${MODULE} module)
file(READ ${PAGE_DIR}/audio_feed.js audio_feed)
file(READ ${SCRIPT} page_script)
foreach(part module audio_feed page_script)
  string(FIND "${${part}}" "</script" closing)
  if(NOT closing EQUAL -1)
    message(FATAL_ERROR "${part} holds \"</script\", which would end the page's script early")
  endif()
endforeach()
# The worklet's source goes in as a JavaScript string.
string(REPLACE "\\" "\\\\" audio_feed "${audio_feed}")
string(REPLACE "`" "\\`" audio_feed "${audio_feed}")
string(REPLACE "\${" "\\\${" audio_feed "${audio_feed}")
set(script "(() => {\n\"use strict\";\n${module}\nconst audioFeedSource = `${audio_feed}`;\n${page_script}\n})();")
string(REPLACE "@PAGE_SCRIPT@" "${script}" page "${page}")
file(WRITE ${OUTPUT}.part "${page}")
file(RENAME ${OUTPUT}.part ${OUTPUT})
