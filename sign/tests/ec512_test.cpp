// brainpoolP512r1 point arithmetic against the group's own laws.
#include <gtest/gtest.h>

#include "folvex/platform/crypto_pk.h"
#include "folvex/sign/ec512.h"
#include "sign_test_support.h"

namespace ec512_test {

using namespace folvex_sign;
using ec512::Num;
using ec512::Point;

Num minus_one(Num n) {
  for (auto &limb : n) {
    if (limb-- != 0)
      break;
  }
  return n;
}

Num negate(const Num &p, const Num &y) {
  using folvex_platform::crypto::BigNum;
  return ec512::big(
      BigNum::sub(BigNum::from_bytes(ec512::to_bytes(p)), BigNum::from_bytes(ec512::to_bytes(y)))
          .to_bytes(64));
}

} // namespace ec512_test

using namespace ec512_test;

TEST(Ec512, GroupLaws) {
  const auto curve = ec512::Curve::brainpool_p512r1();
  ASSERT_TRUE(curve);
  const Point G = std::pair{curve->gx, curve->gy};
  const Point minus_G = std::pair{curve->gx, negate(curve->p, curve->gy)};
  EXPECT_TRUE(curve->on_curve(curve->gx, curve->gy));
  EXPECT_FALSE(curve->on_curve(curve->gx, curve->gx));
  EXPECT_EQ(curve->mul(curve->n, G), Point{});
  EXPECT_EQ(curve->mul(minus_one(curve->n), G), minus_G);
  EXPECT_EQ(curve->add(G, G), curve->double_point(G));
  EXPECT_EQ(curve->add(G, minus_G), Point{});
  EXPECT_EQ(curve->add(G, Point{}), G);
  EXPECT_EQ(curve->add(Point{}, G), G);
  EXPECT_EQ(curve->add(Point{}, Point{}), Point{});
  EXPECT_EQ(curve->mul(Num{}, G), Point{});
  EXPECT_EQ(curve->mul(ec512::big(sign_test::hex("05")), Point{}), Point{});
  EXPECT_EQ(curve->mul(ec512::big(sign_test::hex("01")), G), G);
  const Point three_g = curve->mul(ec512::big(sign_test::hex("03")), G);
  EXPECT_EQ(three_g, curve->add(curve->double_point(G), G));
  ASSERT_TRUE(three_g);
  EXPECT_TRUE(curve->on_curve(three_g->first, three_g->second));
}

TEST(Ec512, NumbersAndTheField) {
  const auto curve = ec512::Curve::brainpool_p512r1();
  ASSERT_TRUE(curve);
  EXPECT_FALSE(curve->field().is_reduced(curve->p));
  EXPECT_TRUE(curve->field().is_reduced(minus_one(curve->p)));
  EXPECT_EQ(ec512::big(sign_test::hex("03")), (Num{3, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(ec512::big({}), Num{});
  Bytes full(64);
  for (std::size_t i = 0; i < 64; ++i)
    full[i] = static_cast<std::uint8_t>(i + 1);
  EXPECT_EQ(ec512::to_bytes(ec512::big(full)), full);
  EXPECT_EQ(ec512::big(full)[7], 0x0102030405060708u);
  EXPECT_FALSE(ec512::hex(std::string(126, '0') + "0g"));
  EXPECT_FALSE(ec512::hex("00"));
}
