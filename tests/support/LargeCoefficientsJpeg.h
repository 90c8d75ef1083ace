#pragma once

#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <string>

namespace testsupport {

// A full colour JPEG of side x side pixels whose every coefficient but the DC ones is +-8192, arithmetic
// coded in one scan. Alike from block to block, they take the coder a bit or so each, while the decoder still
// spends a decision on each bit of each magnitude: a file of 0.4 bytes a pixel that passes every bound of
// its structure and costs about a microsecond a pixel to decode (3.5 s at the pixel bound), however small
// the picture is shown. Qt-free, for the development backend's tests too.
inline std::string largeCoefficientsJpeg(int side) {
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long length = 0;
    jpeg_mem_dest(&info, &out, &length);
    info.image_width = JDIMENSION(side);
    info.image_height = JDIMENSION(side);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    unsigned int ones[DCTSIZE2];
    for (unsigned int& step : ones)
        step = 1;
    jpeg_add_quant_table(&info, 0, ones, 100, TRUE);
    jpeg_add_quant_table(&info, 1, ones, 100, TRUE);
    info.arith_code = TRUE;
    const auto blocks = JDIMENSION((side + DCTSIZE - 1) / DCTSIZE);
    jvirt_barray_ptr coefficients[3];
    for (int component = 0; component < 3; ++component) {
        info.comp_info[component].h_samp_factor = info.comp_info[component].v_samp_factor = 1;
        coefficients[component] = info.mem->request_virt_barray(reinterpret_cast<j_common_ptr>(&info),
                                                                JPOOL_IMAGE, FALSE, blocks, blocks, 1);
    }
    jpeg_write_coefficients(&info, coefficients);
    for (int component = 0; component < 3; ++component) {
        for (JDIMENSION row = 0; row < blocks; ++row) {
            JBLOCKARRAY blockRow = info.mem->access_virt_barray(reinterpret_cast<j_common_ptr>(&info),
                                                                coefficients[component], row, 1, TRUE);
            for (JDIMENSION column = 0; column < blocks; ++column) {
                JCOEF* block = blockRow[0][column];
                block[0] = 0;
                for (int k = 1; k < DCTSIZE2; ++k)
                    block[k] = JCOEF(k % 2 == 1 ? 8192 : -8192);
            }
        }
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(out), length);
    std::free(out);
    return bytes;
}

} // namespace testsupport
