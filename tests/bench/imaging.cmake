# Imaging benchmark: decode a large JPEG and compose it for a 1920 x 1080 view,
# beside djpeg and ImageMagick (run: image_bench photo.jpg).
add_executable(image_bench ${CMAKE_CURRENT_LIST_DIR}/image_bench.cpp)
target_link_libraries(image_bench PRIVATE kestrel_core kestrel_imaging)
