#pragma once
// The parts of a zip package (xlsx, ods): read whole, changed in memory, written as new bytes.

#include <string>
#include <vector>

namespace hourview {

class ZipPackage {
  public:
    struct Part {
        std::string name;  // "xl/workbook.xml"
        std::string data;
        bool stored = false;  // written without compression (the "mimetype" of an ods)
    };

    // Throws ReportError when the file is no readable zip archive.
    static ZipPackage Read(const std::string& path);

    // Null when the package has no such part.
    std::string* Find(const std::string& name);
    const std::string* Find(const std::string& name) const;
    // Replaces the part's data or adds the part at the end.
    void Put(const std::string& name, std::string data, bool stored = false);
    void Remove(const std::string& name);

    const std::vector<Part>& Parts() const { return parts_; }

    // The archive, parts in their order. Throws ReportError.
    std::string Bytes() const;

  private:
    std::vector<Part> parts_;
};

}  // namespace hourview
