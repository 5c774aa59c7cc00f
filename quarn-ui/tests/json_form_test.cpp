/*
 * Checks the JSON form of docking layouts, actions, placements and hidden panels in both
 * directions. Fixed texts pin the key order, the number format and the exact wording of reader
 * errors, while round trips check that reading gives back what was written. Reading judges only
 * the form of the data; whether a layout makes sense is left to its validate method. Most cases
 * run as tables through read_error, which turns a result into one comparable string.
 */
#include <gtest/gtest.h>

#include <random>

#include "test_panel.h"

namespace {

using namespace quarn_ui::docking::model;
namespace form = quarn_ui::docking::json_form;
namespace json = folvex_platform::json;
using quarn_ui::docking::testing::Id;

// A text that does not parse marks the test as failed but still returns a default value, so the
// remaining table rows run.
json::Value parse(std::string_view text) {
  auto v = json::parse(text, 512);
  EXPECT_TRUE(v) << text;
  return v ? *v : json::Value();
}

// Success becomes "ok", so a table can mix accepted and refused texts. T has to be named by the
// caller, while the reader's type is deduced.
template <class T, class F>
std::string read_error(F reader, std::string_view text) {
  const form::Read<T> r = reader(parse(text));
  return r ? std::string("ok") : r.error().text;
}

// Keys come out in alphabetical order, whatever the order of the struct's members. An absent
// height is written as null, and whole floats keep their ".0".
TEST(DockingJson, WritesKeysInOrderAndFloatsWidened) {
  Layout<Id> l;
  l.root = Node<Id>::make_split(
      SplitAxis::Vertical, SplitSize::ratio(0.3f), Node<Id>::group({Id::a, Id::b}, 1),
      Node<Id>(Node<Id>::Stack{{{Id::c, true, 120.0f}, {Id::d, false, std::nullopt}}}));
  l.floating.push_back(Floating<Id>{{Id::e}, 0, {10, 20.5f, 300, 272}});
  EXPECT_EQ(json::write(form::write_layout(l)),
            R"({"floating":[{"active":0,"panels":["e"],"rect":[10.0,20.5,300.0,272.0]}],)"
            R"("root":{"Split":{"axis":"Vertical","first":{"Tabs":{"active":1,"panels":["a","b"]}},)"
            R"("second":{"Stack":{"entries":[{"height":120.0,"open":true,"panel":"c"},)"
            R"({"height":null,"open":false,"panel":"d"}]}},"size":{"Ratio":0.30000001192092896}}}})");
  const auto back = form::read_layout<Id>(form::write_layout(l));
  ASSERT_TRUE(back) << back.error().text;
  EXPECT_EQ(*back, l);
  // 0.3f is written as the double 0.30000001192092896, the exact value it widens to at this
  // precision, so narrowing it again yields the same float.
  EXPECT_EQ(back->root->split()->size.value, 0.3f);
}

TEST(DockingJson, ActionsRoundTrip) {
  using A = Action<Id>;
  // Holds each of the ten action kinds at least once. Kinds with an optional part appear both with
  // and without it, and Move appears with both forms of placement.
  const std::vector<A> actions{
      A::Move{Id::a, Id::b, Placement<Id>::tab(Id::c)},
      A::Move{Id::a, Id::b, Placement<Id>::split(Zone::Bottom)},
      A::Float{Id::a, {1, 2, 3, 4}},
      A::Close{Id::b},
      A::Activate{Id::c},
      A::Open{Id::d, std::nullopt},
      A::Open{Id::d, Id::a},
      A::OpenAt{Id::e, Id::a, Placement<Id>::split(Zone::Center)},
      A::MoveFloating{Id::f, {-5, 6, 7, 8}},
      A::ResizeSplit{{true, false}, SplitSize::fixed_second(330)},
      A::SetStackOpen{Id::g, false},
      A::ResizeStack{Id::h, std::nullopt},
      A::ResizeStack{Id::h, 12.5f},
  };
  for (const auto& a : actions) {
    const auto written = form::write_action(a);
    SCOPED_TRACE(json::write(written));
    const auto back = form::read_action<Id>(written);
    ASSERT_TRUE(back) << back.error().text;
    EXPECT_EQ(*back, a);
  }
  // A missing anchor is written as null and not left out, although the reader accepts both.
  EXPECT_EQ(json::write(form::write_action<Id>(A::Open{Id::d, std::nullopt})),
            R"({"Open":{"anchor":null,"panel":"d"}})");
}

TEST(DockingJson, ReaderMessages) {
  struct Case {
    const char* text;
    std::string want;
  };
  // Each row pins one message. A stack entry may also be an array of its fields, which then needs
  // exactly three elements, whereas the body of "Tabs" must be an object. A "Ratio" of 2 reads as
  // "ok" because ranges are not checked here. The row with the size "x" also lacks `second`, and
  // the wrong type is what gets reported.
  const Case nodes[] = {
      {R"({"Tabs":{"panels":["a"]}})", "missing field `active`"},
      {R"({"Tabs":{"panels":["Tools"],"active":0}})",
       "unknown variant `Tools`, expected one of `a`, `b`, `c`, `d`, `e`, `f`, `g`, `h`"},
      {R"({"Tabs":{"panels":"a","active":0}})", R"(invalid type: string "a", expected a sequence)"},
      {R"({"Tabs":{"panels":[],"active":-1}})", "invalid value: integer -1, expected usize"},
      {R"({"Tabs":{"panels":[],"active":1.5}})", "invalid type: floating point 1.5, expected usize"},
      {R"({"Tabs":[[],0]})", "invalid type: sequence, expected struct variant"},
      {R"("Tabs")", "invalid type: unit variant, expected struct variant"},
      {R"({})", "invalid value: map, expected map with a single key"},
      {R"({"Tabs":{"panels":[],"active":0},"Stack":{"entries":[]}})",
       "invalid value: map, expected map with a single key"},
      {R"(5)", "invalid type: integer 5, expected string or map"},
      {R"({"Grid":{}})", "unknown variant `Grid`, expected one of `Split`, `Tabs`, `Stack`"},
      {R"({"Stack":{"entries":[{"panel":"a","height":null}]}})", "missing field `open`"},
      {R"({"Stack":{"entries":[["a",true]]}})",
       "invalid length 2, expected struct StackEntry with 3 elements"},
      {R"({"Stack":{"entries":[["a",true,null,1]]}})",
       "invalid length 4, expected fewer elements in array"},
      {R"({"Split":{"axis":"Diagonal","size":{"Ratio":0.5},"first":{"Tabs":{"panels":[],"active":0}},"second":{"Tabs":{"panels":[],"active":0}}}})",
       "unknown variant `Diagonal`, expected `Horizontal` or `Vertical`"},
      {R"({"Split":{"axis":{"Vertical":null},"size":{"Ratio":2},"first":{"Tabs":{"panels":[],"active":0}},"second":{"Tabs":{"panels":[],"active":0}}}})",
       "ok"},
      {R"({"Split":{"axis":"Vertical","size":"Ratio","first":{"Tabs":{"panels":[],"active":0}},"second":{"Tabs":{"panels":[],"active":0}}}})",
       "invalid type: unit variant, expected newtype variant"},
      {R"({"Split":{"axis":"Vertical","size":{"Ratio":"x"},"first":{"Tabs":{"panels":[],"active":0}}}})",
       R"(invalid type: string "x", expected f32)"},
      {R"({"Split":{"axis":"Vertical","size":{"Ratio":0.5},"first":{"Tabs":{"panels":[],"active":0}}}})",
       "missing field `second`"},
      {R"({"Stack":{"entries":[{"panel":"a","open":1}]}})",
       "invalid type: integer 1, expected a boolean"},
  };
  for (const auto& c : nodes) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(read_error<Node<Id>>([](const json::Value& v) { return form::read_node<Id>(v); },
                                   c.text),
              c.want);
  }
  // `root` may be missing or null, but `floating` is required. Unknown keys such as "comment" are
  // skipped, and a layout may also be given as an array of its two fields.
  const Case layouts[] = {
      {R"({"floating":[]})", "ok"},
      {R"({"root":null})", "missing field `floating`"},
      {R"([null])", "invalid length 1, expected struct Layout with 2 elements"},
      {R"([null,[]])", "ok"},
      {R"({"floating":[{"panels":["a"],"active":0,"rect":[1,2,3],"comment":1}]})",
       "invalid length 3, expected an array of length 4"},
      {R"({"floating":[{"panels":["a"],"active":0,"rect":[1,2,3,4],"comment":1}]})", "ok"},
      {R"({"floating":[[["a"],0]]})", "invalid length 2, expected struct Floating with 3 elements"},
      {R"("x")", R"(invalid type: string "x", expected struct Layout)"},
  };
  for (const auto& c : layouts) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(read_error<Layout<Id>>(form::read_layout<Id>, c.text), c.want);
  }
  // "Tab" needs an object even when `before` is left out, while "Split" takes the bare name of a
  // zone.
  const Case placements[] = {
      {R"("Tab")", "invalid type: unit variant, expected struct variant"},
      {R"({"Tab":{}})", "ok"},
      {R"({"Tab":{"before":"b"}})", "ok"},
      {R"({"Split":"Middle"})",
       "unknown variant `Middle`, expected one of `Center`, `Left`, `Right`, `Top`, `Bottom`"},
      {R"({"Split":"Left"})", "ok"},
  };
  for (const auto& c : placements) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(read_error<Placement<Id>>(form::read_placement<Id>, c.text), c.want);
  }
  // Hidden panels are a list of pairs, a panel and its location. Of the location's six fields only
  // `placement` is required in object form; the array form needs all six.
  const Case hidden[] = {
      {R"([["a",{"placement":{"Tab":{}}}]])", "ok"},
      {R"([["a"]])", "invalid length 1, expected a tuple of size 2"},
      {R"([["a",{}]])", "missing field `placement`"},
      {R"([["a",{"placement":{"Tab":{}},"stack":[true]}]])",
       "invalid length 1, expected a tuple of size 2"},
      {R"([["a",{"placement":{"Tab":{}},"floating":[1,2]}]])",
       "invalid length 2, expected an array of length 4"},
      {R"([["a",[null,null,{"Tab":{}}]]])",
       "invalid length 3, expected struct Location with 6 elements"},
  };
  for (const auto& c : hidden) {
    SCOPED_TRACE(c.text);
    using Hidden = std::vector<std::pair<Id, Location<Id>>>;
    EXPECT_EQ(read_error<Hidden>(form::read_hidden<Id>, c.text), c.want);
  }
  // The anchor of "Open" and the height of "ResizeStack" may be left out. The path of
  // "ResizeSplit" consists of booleans, and a 0 is not taken for false.
  const Case actions[] = {
      {R"({"Close":{"panel":"a"}})", "ok"},
      {R"({"Close":{}})", "missing field `panel`"},
      {R"({"Open":{"panel":"a"}})", "ok"},
      {R"({"ResizeStack":{"panel":"a"}})", "ok"},
      {R"({"Float":{"panel":"a","rect":[1,2,3]}})", "invalid length 3, expected an array of length 4"},
      {R"({"ResizeSplit":{"path":[0],"size":{"Ratio":0.5}}})",
       "invalid type: integer 0, expected a boolean"},
      {R"({"Shrink":{}})",
       "unknown variant `Shrink`, expected one of `Move`, `Float`, `Close`, `Activate`, `Open`, "
       "`OpenAt`, `MoveFloating`, `ResizeSplit`, `SetStackOpen`, `ResizeStack`"},
  };
  for (const auto& c : actions) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(read_error<Action<Id>>(form::read_action<Id>, c.text), c.want);
  }
}

// A height that is left out reads like null, and an integer is accepted where a float is stored.
TEST(DockingJson, StackEntryDefaultsAndHeights) {
  const auto e = form::read_stack_entry<Id>(parse(R"({"panel":"a","open":false})"));
  ASSERT_TRUE(e);
  EXPECT_EQ(*e, (StackEntry<Id>{Id::a, false, std::nullopt}));
  const auto h = form::read_stack_entry<Id>(parse(R"({"panel":"a","open":true,"height":120})"));
  ASSERT_TRUE(h);
  EXPECT_EQ(h->height, 120.0f);
  // A value beyond the float range reads as infinite and is then refused by validation.
  const auto big = form::read_stack_entry<Id>(parse(R"({"panel":"a","open":true,"height":1e300})"));
  ASSERT_TRUE(big);
  Layout<Id> l;
  l.root = Node<Id>(Node<Id>::Stack{{*big}});
  // The reader lets the infinite height through, so callers have to validate a layout after
  // reading it.
  EXPECT_EQ(l.validate().error(), DockError{DockError::InvalidGeometry});
}

TEST(DockingJson, DeepNodesStopAtTheDepthLimit) {
  // Builds a chain of splits, each nested in the `first` half of the one before. `first` is
  // written last, so the opening parts can simply be repeated; every level then closes two braces,
  // one for the split's body and one for the object around it.
  auto nested = [](std::size_t levels) {
    std::string text;
    for (std::size_t i = 0; i < levels; ++i)
      text += R"({"Split":{"axis":"Horizontal","size":{"Ratio":0.5},"second":{"Tabs":{"panels":[],"active":0}},"first":)";
    text += R"({"Tabs":{"panels":[],"active":0}})";
    for (std::size_t i = 0; i < levels; ++i) text += "}}";
    return text;
  };
  auto read = [](const std::string& text) {
    // The parse has to succeed even for the deepest text, so that the refusal comes from
    // read_node.
    auto v = json::parse(text, 1u << 20);
    EXPECT_TRUE(v);
    auto n = form::read_node<Id>(*v);
    return n ? std::string("ok") : n.error().text;
  };
  EXPECT_EQ(read(nested(63)), "ok");  // leaves at depth 64
  EXPECT_EQ(read(nested(64)), "docking layout exceeds its size or depth limit");
  // Far beyond the limit the answer is the same error; the reader must give up at the limit and
  // not follow the nesting to its end.
  EXPECT_EQ(read(nested(100000)), "docking layout exceeds its size or depth limit");
}

// Random valid layouts over the eight panels survive writing and reading unchanged.
TEST(DockingJson, RandomLayoutsRoundTrip) {
  // The fixed seed repeats the same sequence of numbers in every run, so a failing round can be
  // reproduced.
  std::mt19937 rng(24);
  for (int round = 0; round < 200; ++round) {
    std::vector<Id> panels{Id::a, Id::b, Id::c, Id::d, Id::e, Id::f, Id::g, Id::h};
    std::shuffle(panels.begin(), panels.end(), rng);
    Layout<Id> l;
    std::size_t next = 0;
    // Hands out the next n shuffled panels and moves on, so no panel is used twice; a duplicate
    // would make the layout invalid.
    auto group = [&](std::size_t n) {
      std::vector<Id> ps(panels.begin() + static_cast<std::ptrdiff_t>(next),
                         panels.begin() + static_cast<std::ptrdiff_t>(next + n));
      next += n;
      return ps;
    };
    // Zero to five panels are docked, which leaves at least three of the eight for floating
    // windows. With zero the layout has no root.
    const std::size_t docked = rng() % 6;
    if (docked > 0) {
      l.root = Node<Id>::group(group(1));
      while (next < docked) {
        const Id p = group(1)[0];
        const auto placement =
            rng() % 2 ? Placement<Id>::tab() : Placement<Id>::split(static_cast<Zone>(rng() % 5));
        // Each further panel opens at the first docked one, either as a tab or in a random zone,
        // so the tree grows through the model's own rules.
        ASSERT_TRUE(l.apply(Action<Id>::OpenAt{p, *first_panel(*l.root), placement}));
      }
      // The empty path addresses the root, which must be a split for this. Dividing by 7 gives
      // sizes that have no short decimal form.
      if (l.root->split() && rng() % 2) {
        ASSERT_TRUE(l.apply(Action<Id>::ResizeSplit{{}, SplitSize::fixed_first(
                                                            static_cast<float>(rng() % 1000) / 7)}));
      }
    }
    while (next < panels.size()) {
      // One or two panels per window, limited to those that remain, until all eight are placed.
      const auto n = std::min<std::size_t>(1 + rng() % 2, panels.size() - next);
      l.floating.push_back(Floating<Id>{group(n), 0, {static_cast<float>(rng() % 900) / 3, 1, 2.5f, 3}});
    }
    // Checked before writing, so a bad random layout is not mistaken for a fault in the JSON form.
    ASSERT_TRUE(l.validate());
    // Goes through the written text and not just the value tree, so the printing and parsing of
    // floats are covered too.
    const auto back = form::read_layout<Id>(*json::parse(json::write(form::write_layout(l)), 512));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, l);
  }
}

}  // namespace
