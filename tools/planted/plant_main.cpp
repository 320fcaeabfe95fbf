// plant_image KIND SIZE SEED FOLDER [TABLE]: writes FOLDER/image.bin and FOLDER/image.tbl
// (or uses the codes of the table file TABLE), and FOLDER/planted.txt, which lists the
// planted texts and pointers; KIND is pc98, x68000 or linear24, SIZE in bytes.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "planted_image.h"

int main(int argc, char** argv) {
  if (argc < 5) {
    std::cerr << "usage: plant_image pc98|x68000|linear24 SIZE SEED FOLDER [TABLE]\n";
    return 2;
  }
  std::string kind = argv[1];
  PlantRequest request;
  request.kind = kind == "x68000"     ? PlantedKind::kX68000
                 : kind == "linear24" ? PlantedKind::kLinear24
                                      : PlantedKind::kPc98;
  request.size = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 0));
  request.seed = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 0));
  std::filesystem::path folder = argv[4];
  std::filesystem::create_directories(folder);
  TextCodes codes = ownCodes();
  if (argc > 5) {
    std::ifstream in(argv[5], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    codes = codesOfTable(text.str());
  }
  PlantedImage image = plantImage(request, codes);
  std::ofstream(folder / "image.bin", std::ios::binary)
      .write(reinterpret_cast<const char*>(image.bytes.data()),
             static_cast<std::streamsize>(image.bytes.size()));
  std::ofstream(folder / "image.tbl", std::ios::binary) << codes.tableFile;
  std::ofstream truth(folder / "planted.txt");
  for (uint32_t t : image.texts) truth << "text " << std::hex << t << "\n";
  for (const PlantedPointer& p : image.tablePointers)
    truth << "table " << std::hex << p.address << " " << p.text << "\n";
  for (const PlantedPointer& p : image.codePointers)
    truth << "code " << std::hex << p.address << " " << p.text << "\n";
  return 0;
}
