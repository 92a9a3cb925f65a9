# The page's share of each frame: its picture into the canvas's bytes. The
# browser build links it into the page; the native build has it for the
# benchmarks, which measure the same code.
add_library(velkor_canvas_picture STATIC ${PROJECT_SOURCE_DIR}/app/web/canvas_picture.cpp)
target_link_libraries(velkor_canvas_picture PUBLIC velkor_picture)
velkor_room(velkor_canvas_picture app/web HEADERS canvas_picture.h)
