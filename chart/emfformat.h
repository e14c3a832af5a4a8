#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <ranges>
#include <tuple>
#include <type_traits>

// The records of an enhanced metafile that the chart's writer emits, with the format's
// own names for their fields, and their little-endian form on the wire. Each structure
// lists its fields once, in their order on the wire (`fields()`); writing and reading
// both go by that list, whatever the compiler does with the structure in memory. What
// follows a record's fixed fields (a string, points, rectangles) is written after it and
// found by the record's counts and offsets.
namespace chart::emf {

enum class RecordType : std::uint32_t {
    Header = 1,
    Polygon = 3,
    Polyline = 4,
    Eof = 14,
    SetBkMode = 18,
    SetPolyFillMode = 19,
    SetTextAlign = 22,
    SetTextColor = 24,
    SelectObject = 37,
    CreatePen = 38,
    CreateBrushIndirect = 39,
    DeleteObject = 40,
    ExtSelectClipRgn = 75,
    ExtCreateFontIndirectW = 82,
    ExtTextOutW = 84,
    Polygon16 = 86,
    Polyline16 = 87,
    ExtCreatePen = 95, // read by the tests; the writer makes plain pens
};

constexpr std::uint32_t kSignature = 0x464D4520; // " EMF"
constexpr std::uint32_t kVersion = 0x10000;

// Stock objects are selected by their number with the top bit set, never made or deleted.
constexpr std::uint32_t kStockObject = 0x80000000;
constexpr std::uint32_t kWhiteBrush = kStockObject | 0;
constexpr std::uint32_t kNullBrush = kStockObject | 5;
constexpr std::uint32_t kBlackPen = kStockObject | 7;
constexpr std::uint32_t kNullPen = kStockObject | 8;
constexpr std::uint32_t kSystemFont = kStockObject | 13;

constexpr std::uint32_t kTransparent = 1; // background mode
constexpr std::uint32_t kTaBaseline = 24, kTaLeft = 0; // text alignment
constexpr std::uint32_t kAlternate = 1, kWinding = 2; // polygon fill mode
constexpr std::uint32_t kRgnCopy = 5; // region mode
constexpr std::uint32_t kRdhRectangles = 1; // region data
constexpr std::uint32_t kGmCompatible = 1; // graphics mode
constexpr std::uint32_t kPsSolid = 0, kPsDash = 1, kPsDot = 2, kPsDashDot = 3, kPsDashDotDot = 4;
constexpr std::uint32_t kBsSolid = 0;
constexpr std::uint8_t kDefaultCharset = 1;
constexpr std::uint8_t kFfRoman = 0x10, kFfSwiss = 0x20, kFfModern = 0x30; // font families

struct Emr
{
    std::uint32_t iType = 0;
    std::uint32_t nSize = 0;
    static constexpr auto fields() { return std::tuple{&Emr::iType, &Emr::nSize}; }
};

struct RectL
{
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    static constexpr auto fields() { return std::tuple{&RectL::left, &RectL::top, &RectL::right, &RectL::bottom}; }
};

struct PointL
{
    std::int32_t x = 0;
    std::int32_t y = 0;
    static constexpr auto fields() { return std::tuple{&PointL::x, &PointL::y}; }
};

struct PointS
{
    std::int16_t x = 0;
    std::int16_t y = 0;
    static constexpr auto fields() { return std::tuple{&PointS::x, &PointS::y}; }
};

struct SizeL
{
    std::int32_t cx = 0;
    std::int32_t cy = 0;
    static constexpr auto fields() { return std::tuple{&SizeL::cx, &SizeL::cy}; }
};

struct LogPen
{
    std::uint32_t lopnStyle = kPsSolid;
    PointL lopnWidth{}; // y unused
    std::uint32_t lopnColor = 0; // 0x00BBGGRR
    static constexpr auto fields() { return std::tuple{&LogPen::lopnStyle, &LogPen::lopnWidth, &LogPen::lopnColor}; }
};

struct LogBrush
{
    std::uint32_t lbStyle = kBsSolid;
    std::uint32_t lbColor = 0; // 0x00BBGGRR
    std::uint32_t lbHatch = 0;
    static constexpr auto fields() { return std::tuple{&LogBrush::lbStyle, &LogBrush::lbColor, &LogBrush::lbHatch}; }
};

struct LogFontW
{
    std::int32_t lfHeight = 0; // negative: the height of the characters alone
    std::int32_t lfWidth = 0;
    std::int32_t lfEscapement = 0;
    std::int32_t lfOrientation = 0;
    std::int32_t lfWeight = 0;
    std::uint8_t lfItalic = 0;
    std::uint8_t lfUnderline = 0;
    std::uint8_t lfStrikeOut = 0;
    std::uint8_t lfCharSet = kDefaultCharset;
    std::uint8_t lfOutPrecision = 0;
    std::uint8_t lfClipPrecision = 0;
    std::uint8_t lfQuality = 0;
    std::uint8_t lfPitchAndFamily = 0;
    std::array<char16_t, 32> lfFaceName{}; // UTF-16, ended by a null unless all 32 are taken
    static constexpr auto fields()
    {
        return std::tuple{&LogFontW::lfHeight,         &LogFontW::lfWidth,         &LogFontW::lfEscapement,
                          &LogFontW::lfOrientation,    &LogFontW::lfWeight,        &LogFontW::lfItalic,
                          &LogFontW::lfUnderline,      &LogFontW::lfStrikeOut,     &LogFontW::lfCharSet,
                          &LogFontW::lfOutPrecision,   &LogFontW::lfClipPrecision, &LogFontW::lfQuality,
                          &LogFontW::lfPitchAndFamily, &LogFontW::lfFaceName};
    }
};

// The text of an ExtTextOutW record: `nChars` UTF-16 units at `offString` and as many
// advances (int32) at `offDx`, both counted from the record's start.
struct EmrText
{
    PointL ptlReference{};
    std::uint32_t nChars = 0;
    std::uint32_t offString = 0;
    std::uint32_t fOptions = 0;
    RectL rcl{};
    std::uint32_t offDx = 0;
    static constexpr auto fields()
    {
        return std::tuple{&EmrText::ptlReference, &EmrText::nChars, &EmrText::offString,
                          &EmrText::fOptions,     &EmrText::rcl,    &EmrText::offDx};
    }
};

// The region of an ExtSelectClipRgn record; `nCount` rectangles (RectL) follow, each
// and the bound ending before its right and bottom edges.
struct RegionDataHeader
{
    std::uint32_t dwSize = 32;
    std::uint32_t iType = kRdhRectangles;
    std::uint32_t nCount = 0;
    std::uint32_t nRgnSize = 0;
    RectL rcBound{};
    static constexpr auto fields()
    {
        return std::tuple{&RegionDataHeader::dwSize, &RegionDataHeader::iType, &RegionDataHeader::nCount,
                          &RegionDataHeader::nRgnSize, &RegionDataHeader::rcBound};
    }
};

// Every record begins with `emr`, its type and its size in bytes, a multiple of four,
// which the writer fills in (writeRecord).

// With its two extensions (pixel format, size in micrometres); a description would follow.
struct Header
{
    static constexpr RecordType type = RecordType::Header;
    Emr emr{};
    RectL rclBounds{}; // device pixels, right and bottom included
    RectL rclFrame{}; // hundredths of a millimetre
    std::uint32_t dSignature = kSignature;
    std::uint32_t nVersion = kVersion;
    std::uint32_t nBytes = 0;
    std::uint32_t nRecords = 0;
    std::uint16_t nHandles = 0;
    std::uint16_t sReserved = 0;
    std::uint32_t nDescription = 0;
    std::uint32_t offDescription = 0;
    std::uint32_t nPalEntries = 0;
    SizeL szlDevice{};
    SizeL szlMillimeters{};
    std::uint32_t cbPixelFormat = 0;
    std::uint32_t offPixelFormat = 0;
    std::uint32_t bOpenGL = 0;
    SizeL szlMicrometers{};
    static constexpr auto fields()
    {
        return std::tuple{&Header::emr,       &Header::rclBounds,      &Header::rclFrame,       &Header::dSignature,
                          &Header::nVersion,  &Header::nBytes,         &Header::nRecords,       &Header::nHandles,
                          &Header::sReserved, &Header::nDescription,   &Header::offDescription, &Header::nPalEntries,
                          &Header::szlDevice, &Header::szlMillimeters, &Header::cbPixelFormat,  &Header::offPixelFormat,
                          &Header::bOpenGL,   &Header::szlMicrometers};
    }
};

struct Eof
{
    static constexpr RecordType type = RecordType::Eof;
    Emr emr{};
    std::uint32_t nPalEntries = 0;
    std::uint32_t offPalEntries = 0;
    std::uint32_t nSizeLast = 0; // the record's size again, where a reader going backwards finds it
    static constexpr auto fields()
    {
        return std::tuple{&Eof::emr, &Eof::nPalEntries, &Eof::offPalEntries, &Eof::nSizeLast};
    }
};

// SetBkMode, SetPolyFillMode and SetTextAlign.
template<RecordType Type>
struct ModeRecord
{
    static constexpr RecordType type = Type;
    Emr emr{};
    std::uint32_t iMode = 0;
    static constexpr auto fields() { return std::tuple{&ModeRecord::emr, &ModeRecord::iMode}; }
};
using SetBkMode = ModeRecord<RecordType::SetBkMode>;
using SetPolyFillMode = ModeRecord<RecordType::SetPolyFillMode>;
using SetTextAlign = ModeRecord<RecordType::SetTextAlign>;

struct SetTextColor
{
    static constexpr RecordType type = RecordType::SetTextColor;
    Emr emr{};
    std::uint32_t crColor = 0; // 0x00BBGGRR
    static constexpr auto fields() { return std::tuple{&SetTextColor::emr, &SetTextColor::crColor}; }
};

// SelectObject and DeleteObject: a slot of the object table, or a stock object.
template<RecordType Type>
struct ObjectRecord
{
    static constexpr RecordType type = Type;
    Emr emr{};
    std::uint32_t ihObject = 0;
    static constexpr auto fields() { return std::tuple{&ObjectRecord::emr, &ObjectRecord::ihObject}; }
};
using SelectObject = ObjectRecord<RecordType::SelectObject>;
using DeleteObject = ObjectRecord<RecordType::DeleteObject>;

struct CreatePen
{
    static constexpr RecordType type = RecordType::CreatePen;
    Emr emr{};
    std::uint32_t ihPen = 0;
    LogPen lopn{};
    static constexpr auto fields() { return std::tuple{&CreatePen::emr, &CreatePen::ihPen, &CreatePen::lopn}; }
};

struct CreateBrushIndirect
{
    static constexpr RecordType type = RecordType::CreateBrushIndirect;
    Emr emr{};
    std::uint32_t ihBrush = 0;
    LogBrush lb{};
    static constexpr auto fields()
    {
        return std::tuple{&CreateBrushIndirect::emr, &CreateBrushIndirect::ihBrush, &CreateBrushIndirect::lb};
    }
};

// A record whose font is no longer than a LogFontW is read as one.
struct ExtCreateFontIndirectW
{
    static constexpr RecordType type = RecordType::ExtCreateFontIndirectW;
    Emr emr{};
    std::uint32_t ihFont = 0;
    LogFontW elfw{};
    static constexpr auto fields()
    {
        return std::tuple{&ExtCreateFontIndirectW::emr, &ExtCreateFontIndirectW::ihFont, &ExtCreateFontIndirectW::elfw};
    }
};

// `cbRgnData` bytes of region follow: a RegionDataHeader and its rectangles; none
// for no clip at all.
struct ExtSelectClipRgn
{
    static constexpr RecordType type = RecordType::ExtSelectClipRgn;
    Emr emr{};
    std::uint32_t cbRgnData = 0;
    std::uint32_t iMode = kRgnCopy;
    static constexpr auto fields()
    {
        return std::tuple{&ExtSelectClipRgn::emr, &ExtSelectClipRgn::cbRgnData, &ExtSelectClipRgn::iMode};
    }
};

struct ExtTextOutW
{
    static constexpr RecordType type = RecordType::ExtTextOutW;
    Emr emr{};
    RectL rclBounds{}; // right and bottom included
    std::uint32_t iGraphicsMode = kGmCompatible;
    float exScale = 0;
    float eyScale = 0;
    EmrText emrtext{};
    static constexpr auto fields()
    {
        return std::tuple{&ExtTextOutW::emr,     &ExtTextOutW::rclBounds, &ExtTextOutW::iGraphicsMode,
                          &ExtTextOutW::exScale, &ExtTextOutW::eyScale,   &ExtTextOutW::emrtext};
    }
};

// Polyline and Polygon: `cptl` points (PointL) follow, `aptl`.
template<RecordType Type>
struct PolyRecord
{
    static constexpr RecordType type = Type;
    Emr emr{};
    RectL rclBounds{}; // right and bottom included
    std::uint32_t cptl = 0;
    static constexpr auto fields() { return std::tuple{&PolyRecord::emr, &PolyRecord::rclBounds, &PolyRecord::cptl}; }
};
using Polyline = PolyRecord<RecordType::Polyline>;
using Polygon = PolyRecord<RecordType::Polygon>;

// Polyline16 and Polygon16: `cpts` points (PointS) follow, `apts`.
template<RecordType Type>
struct Poly16Record
{
    static constexpr RecordType type = Type;
    Emr emr{};
    RectL rclBounds{}; // right and bottom included
    std::uint32_t cpts = 0;
    static constexpr auto fields()
    {
        return std::tuple{&Poly16Record::emr, &Poly16Record::rclBounds, &Poly16Record::cpts};
    }
};
using Polyline16 = Poly16Record<RecordType::Polyline16>;
using Polygon16 = Poly16Record<RecordType::Polygon16>;

namespace detail {
template<typename Member>
struct MemberType;
template<typename Class, typename T>
struct MemberType<T Class::*>
{
    using type = T;
    using of = Class;
};
template<typename T>
struct IsArray : std::false_type
{};
template<typename T, std::size_t N>
struct IsArray<std::array<T, N>> : std::true_type
{};
template<typename T>
concept Structure = requires { T::fields(); };
}

// The bytes a value takes on the wire.
template<typename T>
constexpr std::size_t wireSize()
{
    if constexpr (std::is_integral_v<T> || std::is_floating_point_v<T>) {
        return sizeof(T);
    } else if constexpr (detail::IsArray<T>::value) {
        return std::tuple_size_v<T> * wireSize<typename T::value_type>();
    } else {
        return std::apply(
            [](auto... members) {
                return (std::size_t(0) + ... + wireSize<typename detail::MemberType<decltype(members)>::type>());
            },
            T::fields());
    }
}

// Where a field of a structure begins on the wire, from the structure's start.
template<auto Member>
constexpr std::size_t wireOffset()
{
    using Of = typename detail::MemberType<decltype(Member)>::of;
    std::size_t offset = 0;
    bool found = false;
    const auto pass = [&](auto member) {
        if constexpr (std::is_same_v<decltype(member), decltype(Member)>)
            found = found || member == Member;
        if (!found)
            offset += wireSize<typename detail::MemberType<decltype(member)>::type>();
    };
    std::apply([&](auto... members) { (pass(members), ...); }, Of::fields());
    return offset;
}

// The bytes a value or a run of values takes on the wire.
template<typename T>
std::size_t byteCount(const T &value)
{
    if constexpr (std::ranges::sized_range<T> && !detail::IsArray<T>::value)
        return std::ranges::size(value) * wireSize<std::ranges::range_value_t<T>>();
    else
        return wireSize<T>();
}

// Appends a value, a structure field by field or a run of values, little-endian,
// to bytes that take push_back(char).
template<typename Bytes, typename T>
void write(Bytes &out, const T &value)
{
    if constexpr (std::is_same_v<T, float>) {
        write(out, std::bit_cast<std::uint32_t>(value));
    } else if constexpr (std::is_integral_v<T>) {
        const auto bits = std::make_unsigned_t<T>(value);
        for (std::size_t i = 0; i < sizeof(T); ++i)
            out.push_back(char(std::uint8_t(bits >> (8 * i))));
    } else if constexpr (detail::Structure<T>) {
        std::apply([&](auto... members) { (write(out, value.*members), ...); }, T::fields());
    } else {
        for (const auto &item : value)
            write(out, item);
    }
}

// Reads a value written by write() from `at`, which holds at least wireSize<T>() bytes,
// and moves `at` past it.
template<typename T>
void read(const char *&at, T &value)
{
    if constexpr (std::is_same_v<T, float>) {
        std::uint32_t bits = 0;
        read(at, bits);
        value = std::bit_cast<float>(bits);
    } else if constexpr (std::is_integral_v<T>) {
        using Bits = std::make_unsigned_t<T>;
        Bits bits = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            bits = Bits(bits | Bits(Bits(std::uint8_t(at[i])) << (8 * i)));
        value = T(bits);
        at += sizeof(T);
    } else if constexpr (detail::Structure<T>) {
        std::apply([&](auto... members) { (read(at, value.*members), ...); }, T::fields());
    } else {
        for (auto &item : value)
            read(at, item);
    }
}

template<typename T>
T read(const char *at)
{
    T value{};
    read(at, value);
    return value;
}

// Appends a record: its fixed fields with `emr` filled in, then what follows them, then
// zeros up to a multiple of four bytes.
template<typename Bytes, typename Record, typename... Following>
void writeRecord(Bytes &out, Record record, const Following &...following)
{
    const std::size_t size = wireSize<Record>() + (std::size_t(0) + ... + byteCount(following));
    record.emr.iType = std::uint32_t(Record::type);
    record.emr.nSize = std::uint32_t((size + 3) & ~std::size_t(3));
    write(out, record);
    (write(out, following), ...);
    for (std::size_t i = size; i < record.emr.nSize; ++i)
        out.push_back('\0');
}

// The sizes and offsets the format gives its records.
static_assert(wireSize<Header>() == 108);
static_assert(wireOffset<&Header::rclFrame>() == 24 && wireOffset<&Header::dSignature>() == 40);
static_assert(wireOffset<&Header::nBytes>() == 48 && wireOffset<&Header::nHandles>() == 56);
static_assert(wireOffset<&Header::nPalEntries>() == 68 && wireOffset<&Header::szlDevice>() == 72);
static_assert(wireOffset<&Header::szlMillimeters>() == 80 && wireOffset<&Header::szlMicrometers>() == 100);
static_assert(wireSize<Eof>() == 20 && wireOffset<&Eof::nSizeLast>() == 16);
static_assert(wireSize<ExtTextOutW>() == 76 && wireOffset<&ExtTextOutW::emrtext>() == 36);
static_assert(wireOffset<&EmrText::nChars>() == 8 && wireOffset<&EmrText::offString>() == 12);
static_assert(wireOffset<&EmrText::rcl>() == 20 && wireOffset<&EmrText::offDx>() == 36);
static_assert(wireSize<ExtCreateFontIndirectW>() == 104 && wireOffset<&ExtCreateFontIndirectW::elfw>() == 12);
static_assert(wireOffset<&LogFontW::lfWeight>() == 16 && wireOffset<&LogFontW::lfFaceName>() == 28);
static_assert(wireSize<CreatePen>() == 28 && wireOffset<&LogPen::lopnColor>() == 12);
static_assert(wireSize<CreateBrushIndirect>() == 24 && wireOffset<&LogBrush::lbColor>() == 4);
static_assert(wireSize<ExtSelectClipRgn>() == 16 && wireOffset<&ExtSelectClipRgn::iMode>() == 12);
static_assert(wireSize<RegionDataHeader>() == 32 && wireOffset<&RegionDataHeader::nCount>() == 8);
static_assert(wireSize<Polyline16>() == 28 && wireOffset<&Polyline16::cpts>() == 24);
static_assert(wireSize<Polyline>() == 28 && wireOffset<&Polyline::cptl>() == 24);

}
