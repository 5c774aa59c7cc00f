// The saved form state and the page-number fields, applied by the parser.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "folvex/xfa/parse.h"

namespace {

namespace xm = folvex_xfa::model;

// Puts the body inside the template's root subform, form1, and the state directly inside the form
// element. A state therefore has to bring its own top subform, and an empty one saves nothing.
std::string with_state(std::string_view body, std::string_view state) {
  return fmt::format(
      "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\">"
      "<template xmlns=\"http://www.xfa.org/schema/xfa-template/3.3/\"><subform name=\"form1\">{}"
      "</subform></template>"
      "<form xmlns=\"http://www.xfa.org/schema/xfa-form/2.8/\" checksum=\"x\">{}</form></xdp:xdp>",
      body, state);
}

// A parse error fails the test with its message and gives an empty Parsed, so the caller can still
// read the result.
folvex_xfa::parse::Parsed state_parsed(const std::string &text) {
  auto out = folvex_xfa::parse::parse(text);
  EXPECT_TRUE(out) << (out ? "" : out.error().message());
  return out ? std::move(*out) : folvex_xfa::parse::Parsed{};
}

// Takes the nodes of this one level only, in document order, and does not go into their children.
std::vector<xm::Presence> presences(const std::vector<xm::Node> &nodes) {
  std::vector<xm::Presence> out;
  for (const auto &n : nodes)
    out.push_back(n.common().presence);
  return out;
}

TEST(XfaSavedState, RepeatedInstancesMatchSameNamedNodesInOrder) {
  using P = xm::Presence;
  struct Case {
    const char *what;
    std::string body;
    std::string state;
    std::vector<P> expected;
  };
  const std::string s = "<subform name=\"s\"/>";
  // The n-th template node of a name takes the n-th saved element of that name, and saved elements
  // left over are ignored. In the third case the first named s has no presence, so the first node
  // stays visible and the second takes " hidden ", spaces and all. In the last case the draw is
  // the first s and the field the second; variables is not counted, or the second node would have
  // stayed visible.
  const Case cases[] = {
      {"one template subform, three saved", s,
       "<subform name=\"s\" presence=\"hidden\"/><subform name=\"s\" presence=\"invisible\"/>"
       "<subform name=\"s\" presence=\"inactive\"/>",
       {P::Hidden}},
      {"two template subforms take the first two", s + s,
       "<subform name=\"s\" presence=\"hidden\"/><subform name=\"s\" presence=\"invisible\"/>"
       "<subform name=\"s\" presence=\"inactive\"/>",
       {P::Hidden, P::Invisible}},
      {"unnamed state elements are skipped and not counted", s + s,
       "<subform presence=\"hidden\"/><subform name=\"\" presence=\"hidden\"/>"
       "<subform name=\"s\"/><subform name=\"s\" presence=\" hidden \"/>",
       {P::Visible, P::Hidden}},
      {"other kinds count toward the same name", s + s,
       "<draw name=\"s\" presence=\"hidden\"/><variables name=\"s\"/>"
       "<field name=\"s\" presence=\"invisible\"/>",
       {P::Hidden, P::Invisible}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The case's state goes one level down, beside the template nodes it is meant for, in a
    // subform that stands for the root.
    const auto p = state_parsed(with_state(c.body, "<subform name=\"form1\">" + c.state + "</subform>"));
    EXPECT_EQ(presences(p.form.root.children), c.expected);
  }
}

TEST(XfaSavedState, FieldsTakePresenceAccessAndCaptionAtTheirOwnLevel) {
  const auto p = state_parsed(with_state(
      "<field name=\"f\"><caption><value><text>Old</text></value></caption></field>"
      "<field name=\"g\" access=\"protected\"/><field name=\"nocap\"/>"
      "<subform name=\"inner\"><field name=\"f\"/></subform>",
      "<subform name=\"form1\" presence=\"invisible\">"
      "<field name=\"f\" presence=\"hidden\" access=\"readOnly\"><caption><value><text>New</text>"
      "</value></caption></field><field name=\"g\" access=\"readonly\"/>"
      "<field name=\"nocap\"><caption><value><text>Added</text></value></caption></field>"
      "<subform name=\"inner\"><field name=\"f\" access=\"nonInteractive\"/></subform>"
      "</subform>"));
  // The saved top subform sets the root's own presence too.
  EXPECT_EQ(p.form.root.common.presence, xm::Presence::Invisible);
  const auto &kids = p.form.root.children;
  ASSERT_EQ(kids.size(), 4u);
  const auto *f = kids[0].as<xm::Field>();
  EXPECT_EQ(f->common.presence, xm::Presence::Hidden);
  EXPECT_EQ(f->access, xm::Access::ReadOnly);
  // Only the caption's text is replaced, in the caption the template already has.
  EXPECT_EQ(std::get<xm::Value::Text>(f->caption->value.content).text, "New");
  EXPECT_EQ(kids[1].as<xm::Field>()->access, xm::Access::Protected) << "wrong case: unchanged";
  EXPECT_FALSE(kids[2].as<xm::Field>()->caption) << "no caption is made for the state's";
  // The inner f has the name of the outer one but is matched within its own subform, so the outer
  // one's hidden state and read-only access do not reach it.
  const auto *inner = kids[3].as<xm::Subform>()->children[0].as<xm::Field>();
  EXPECT_EQ(inner->common.presence, xm::Presence::Visible);
  EXPECT_EQ(inner->access, xm::Access::NonInteractive);
}

TEST(XfaSavedState, AFormStateOfAnotherNamespaceOrWithoutASubformChangesNothing) {
  // The first state has a subform but the wrong namespace; the second has the right namespace but
  // nothing in it.
  for (const char *state : {"<form xmlns=\"urn:other\"><subform presence=\"hidden\"/></form>",
                            "<form xmlns=\"http://www.xfa.org/schema/xfa-form/2.8/\"/>"}) {
    SCOPED_TRACE(state);
    const auto p = state_parsed(std::string("<xdp><template><subform name=\"r\"/></template>") + state +
                          "</xdp>");
    EXPECT_EQ(p.form.root.common.presence, xm::Presence::Visible);
  }
}

TEST(XfaSavedState, AStateInsideTheTemplateIsStillRead) {
  // The state is first in document order, within a field the parse has read and let go of.
  const auto p = state_parsed(
      "<template><subform name=\"r\"><field name=\"f\"><extras>"
      "<form xmlns=\"http://www.xfa.org/schema/xfa-form/2.8/\"><subform>"
      "<field name=\"f\" presence=\"hidden\"/></subform></form></extras></field>"
      "</subform></template>");
  ASSERT_EQ(p.form.root.children.size(), 1u);
  EXPECT_EQ(p.form.root.children[0].common().presence, xm::Presence::Hidden);
}

TEST(XfaSavedState, ANamespaceSpelledWithCharacterReferencesStillNamesTheState) {
  // The reference &#x2D; is a hyphen, so the namespace is the usual one once it is decoded.
  // Comparing the raw attribute text would miss it.
  const auto p = state_parsed("<x><template><subform name=\"r\"><field name=\"f\"/></subform>"
                              "</template><form xmlns=\"http://www.xfa.org/schema/xfa&#x2D;form/2.8/\">"
                              "<subform><field name=\"f\" presence=\"hidden\"/></subform></form></x>");
  EXPECT_EQ(p.form.root.children.at(0).common().presence, xm::Presence::Hidden);
}

TEST(XfaSavedState, AWideFormIsMatchedInOnePass) {
  // 200,000 same-named instances: matching each by counting its earlier siblings again would
  // take some 2e10 steps.
  constexpr int n = 200000;
  std::string body, state;
  for (int i = 0; i < n; ++i) {
    body += "<subform name=\"row\"/>";
    // Every second instance is hidden, so a match that slips by one place shows up as the opposite
    // presence.
    state += i % 2 ? "<subform name=\"row\" presence=\"hidden\"/>" : "<subform name=\"row\"/>";
  }
  const auto p = state_parsed(with_state(body, "<subform name=\"form1\">" + state + "</subform>"));
  ASSERT_EQ(p.form.root.children.size(), std::size_t(n));
  // Both ends are looked at, an even and an odd index each: a slip anywhere along the way would
  // still show in the last two.
  for (int i : {0, 1, n - 2, n - 1})
    EXPECT_EQ(p.form.root.children[i].common().presence,
              i % 2 ? xm::Presence::Hidden : xm::Presence::Visible);
}

TEST(XfaPageRoles, FieldsShowingThePageNumberOrCount) {
  // The first argument is the whole attribute and not just its value, so an empty string makes a
  // field without an id.
  const auto field = [](const char *id, const char *activity, const char *script) {
    return fmt::format("<field {}><event activity=\"{}\"><script>{}</script></event></field>", id,
                       activity, script);
  };
  const std::string body =
      field("id=\"n\"", "layoutReady", "this.rawValue = xfa.layout.page(this)") +
      field("id=\"c\"", "ready", "xfa.layout.page(this) + ' of ' + xfa.layout.pageCount()") +
      field("id=\"click\"", "click", "xfa.layout.page(this)") +
      field("", "ready", "xfa.layout.absPage(this)") +
      field("id=\"plain\"", "ready", "1") +
      "<area><subform>" + field("id=\"deep\"", "ready", "xfa.layout.absPage(this)") +
      "</subform></area>"
      "<exclGroup>" + field("id=\"grouped\"", "ready", "xfa.layout.page(this)") + "</exclGroup>"
      "<pageSet><pageArea>" + field("id=\"onpage\"", "layoutReady", "layout.pageCount()") +
      "</pageArea></pageSet>";
  // The state is empty, so the roles come from the template's scripts alone.
  const auto p = state_parsed(with_state(body, ""));
  using R = xm::PageRole;
  // Roles are listed by field id in document order. A script that asks for both the page and the
  // count, like c, is a PageCount. The click script, the field without an id, the script with no
  // layout call and the field in the exclGroup give no entry. Fields inside an area's subform or
  // on a page area do, and layout.pageCount() is recognised without xfa in front.
  EXPECT_EQ(p.form.page_roles,
            (std::vector<std::pair<std::string, R>>{
                {"n", R::PageNumber}, {"c", R::PageCount}, {"deep", R::PageNumber},
                {"onpage", R::PageCount}}));
}

} // namespace
