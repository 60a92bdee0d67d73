// Layouts of "SEDTRAN.OUT" and of the MPM-Woo warning line.
#include <gtest/gtest.h>

#include "sediment/sedtran_report.h"

namespace rivula::sediment {
namespace {

TEST(SedtranReport, HeaderNamesTheElementAndTheElevenColumns) {
    const std::string h = sedtran_header(1234);
    // The header is cut at its first newline so that the title line is compared whole; the element
    // number stands right-aligned in ten columns, six blanks before 1234.
    EXPECT_EQ(h.substr(0, h.find('\n')),
              "  MAXIMUM SEDIMENT TRANSPORT CAPACITY (CFS OR CMS) FOR GRID ELEMENT (1 OF 8 DIRECTIONS FOR FLOODPLAIN "
              "FLOW):      1234");
    // Two newlines before the note require a blank line after the title.
    EXPECT_NE(h.find("\n\n  (NOTE: IF ONE OR MORE"), std::string::npos);
    EXPECT_NE(h.find("  TIME(HRS)  ZELLER/FULLERTON     YANG   ENGLUND/HANSEN   ACKERS/WHITE   LAURSEN   TOFFALETI     "
                     "MPM-WOO    MPM-SMART   KARIM-KENNEDY  PARKER,KLINGEMEN & McCLEAN  VAN RIJN\n"),
              std::string::npos);
}

TEST(SedtranReport, EnglishRowFields) {
    std::array<float, 11> t{};
    t[0] = 0.0771861f;
    t[6] = 10.2096f;
    const std::string row = sedtran_row(false, 1.5, t);
    // 1X F8.3 | 8X F12.4 | 1X F9.4 ...
    EXPECT_EQ(row.substr(0, 29), "    1.500              0.0772");
    // Here 1X plus F9.4 gives three blanks before 10.2096. The search accepts the text at any
    // column, so it does not pin the field's place.
    EXPECT_NE(row.find("   10.2096"), std::string::npos);
    EXPECT_EQ(row.back(), '\n');
}

TEST(SedtranReport, WooWarningLine) {
    // The limit 0.256427 is rounded to five decimals, giving 0.25643.
    EXPECT_EQ(woo_warning_line(2.25, 17, 0.5, 0.256427),
              "  TIME:        2.250 GRID ELEMENT:        17   THE SEDIMENT CONCENTRATION  0.50000  EXCEEDS THE "
              "RECOMMENDED MAXIMUM SEDIMENT CONCENTRATION BY VOLUME  0.25643  FOR THE WOO EQUATION\n");
}

}  // namespace
}  // namespace rivula::sediment
