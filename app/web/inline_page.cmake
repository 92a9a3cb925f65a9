# Puts the page together: page.html with the module's script, its
# WebAssembly (gzip-compressed, base64), the sound's worklet, the key table
# (KEYS) with key_bytes.js and the page's script (SCRIPT) written into it,
# all inside one function so that the page adds nothing to the window but
# what the script adds. Run as
#   cmake -DPAGE_DIR=... -DMODULE=velkor-page.js -DSCRIPT=... -DKEYS=... -DOUTPUT=... -P inline_page.cmake
# (the WebAssembly is MODULE with .wasm for .js).
file(READ ${PAGE_DIR}/page.html page)
file(READ ${MODULE} module)
file(READ ${PAGE_DIR}/load_module.js load_module)
file(READ ${PAGE_DIR}/audio_feed.js audio_feed)
file(READ ${PAGE_DIR}/crt_webgl.js crt_webgl)
foreach(shader quad along down)
  file(GLOB source ${PAGE_DIR}/../crt_gl/crt_${shader}.*)
  file(READ ${source} crt_${shader})
endforeach()
file(READ ${SCRIPT} page_script)
file(READ ${KEYS} page_keys)
file(READ ${PAGE_DIR}/key_bytes.js key_bytes)
string(REGEX REPLACE "\\.js$" ".wasm" wasm ${MODULE})
execute_process(COMMAND sh -c "gzip -9nc \"$1\" | base64 -w0" sh ${wasm}
  OUTPUT_VARIABLE packed_wasm RESULT_VARIABLE packed COMMAND_ERROR_IS_FATAL ANY)
foreach(part module load_module audio_feed crt_webgl page_keys key_bytes page_script)
  string(FIND "${${part}}" "</script" closing)
  if(NOT closing EQUAL -1)
    message(FATAL_ERROR "${part} holds \"</script\", which would end the page's script early")
  endif()
endforeach()
# The worklet's source and the CRT look's shaders go in as JavaScript strings.
foreach(part audio_feed crt_quad crt_along crt_down)
  string(REPLACE "\\" "\\\\" ${part} "${${part}}")
  string(REPLACE "`" "\\`" ${part} "${${part}}")
  string(REPLACE "\${" "\\\${" ${part} "${${part}}")
endforeach()
set(script "(() => {\n\"use strict\";\n${module}\nconst packedWasm = \"${packed_wasm}\";\n${load_module}\n")
string(APPEND script "const audioFeedSource = `${audio_feed}`;\n")
string(APPEND script "const crtShaders = { quad: `${crt_quad}`, along: `${crt_along}`, down: `${crt_down}` };\n")
string(APPEND script "${crt_webgl}\n${page_keys}\n${key_bytes}\n${page_script}\n})();")
string(REPLACE "@PAGE_SCRIPT@" "${script}" page "${page}")
file(WRITE ${OUTPUT}.part "${page}")
file(RENAME ${OUTPUT}.part ${OUTPUT})
