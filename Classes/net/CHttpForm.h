// One part of a multipart form: a file read from a path (type 10) or a text part (any other type).
#pragma once

#include <string>

struct CHttpForm {
    // Parts of this type send the file at the path in `value`; every other type is text.
    static constexpr int kFilePart = 10;

    int type = 0;
    std::string name;
    std::string value;
};
