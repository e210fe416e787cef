/*
 * Computes a formula's value while reading it: no syntax tree is built, and each grammar rule
 * returns the CellValue of the text it consumed. Evaluate drops the leading "=" and runs a Parser
 * over the rest; the Parser fetches references through ValueOf, which calls Evaluate again when
 * the cell holds a formula. Failures travel as Error values, not exceptions. Formula results are
 * kept per cell in m_done, so the cell map must outlive the evaluator and stay unchanged once
 * formulas have been computed from it.
 */
#include "formula_eval.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

// A recursive-descent reader of one formula:
//   expr   := term (('+' | '-') term)*
//   term   := unary (('*' | '/') unary)*
//   unary  := ('-' | '+') unary | atom
//   atom   := number | reference | NAME '(' expr (',' expr)* ')' | '(' expr ')'
class Parser {
public:
    Parser(std::string_view text, FormulaEvaluator& cells) : m_text(text), m_cells(cells) {}

    // Text left after a complete expression makes the whole result #NAME?, even when an error was
    // already found: "1/0)" ends as #NAME?, not #DIV/0!.
    CellValue Run() {
        CellValue value = Expr();
        SkipSpace();
        if (m_pos != m_text.size()) return CellValue::Err("#NAME?");
        return value;
    }

private:
    void SkipSpace() {
        while (m_pos < m_text.size() && m_text[m_pos] == ' ') ++m_pos;
    }

    // Spaces before `c` are consumed even when `c` itself is not there.
    bool Take(char c) {
        SkipSpace();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    // A value as a number: numbers as they are, texts that read as a number
    // are taken as that number, other texts give #VALUE!.
    static CellValue AsNumber(const CellValue& v) {
        if (v.kind != CellValue::Kind::Text) return v;
        double n = 0;
        // Text shaped like a date, such as "2024-5-9", reads as Date and so falls through to
        // #VALUE!. Errors have already been passed on unchanged above, which is what lets Arith
        // test for them after the conversion.
        if (ReadTypedInput(v.text, n) == InputKind::Number) return CellValue::Num(n);
        return CellValue::Err("#VALUE!");
    }

    static CellValue Arith(char op, const CellValue& a, const CellValue& b) {
        // The left operand is checked first, so its error wins when both sides fail.
        const CellValue x = AsNumber(a);
        if (x.kind == CellValue::Kind::Error) return x;
        const CellValue y = AsNumber(b);
        if (y.kind == CellValue::Kind::Error) return y;
        switch (op) {
            case '+':
                return CellValue::Num(x.number + y.number);
            case '-':
                return CellValue::Num(x.number - y.number);
            case '*':
                return CellValue::Num(x.number * y.number);
            default:
                // Without this test the division would give an infinity or NaN instead of an error
                // value.
                if (y.number == 0) return CellValue::Err("#DIV/0!");
                return CellValue::Num(x.number / y.number);
        }
    }

    // Folds from the left, so 10-4-3 is (10-4)-3 = 3. An error in `value` does not end the loop:
    // the operands after it are still read, so that m_pos can reach the end of the text that Run
    // checks for.
    CellValue Expr() {
        CellValue value = Term();
        for (;;) {
            if (Take('+')) {
                value = Arith('+', value, Term());
            } else if (Take('-')) {
                value = Arith('-', value, Term());
            } else {
                return value;
            }
        }
    }

    CellValue Term() {
        CellValue value = Unary();
        for (;;) {
            if (Take('*')) {
                value = Arith('*', value, Unary());
            } else if (Take('/')) {
                value = Arith('/', value, Unary());
            } else {
                return value;
            }
        }
    }

    CellValue Unary() {
        // Negation is 0 minus the operand, so Arith also handles text and errors here. Term reads
        // each operand through Unary, which makes "2*-3" come out as 2*(0-3) = -6.
        if (Take('-')) return Arith('-', CellValue::Num(0), Unary());
        if (Take('+')) return AsNumber(Unary());
        return Atom();
    }

    CellValue Atom() {
        SkipSpace();
        if (Take('(')) {
            CellValue value = Expr();
            if (!Take(')')) return CellValue::Err("#NAME?");
            return value;
        }
        if (m_pos >= m_text.size()) return CellValue::Err("#NAME?");
        const char c = m_text[m_pos];
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') return Number();
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '$') return NameOrReference();
        return CellValue::Err("#NAME?");
    }

    // Takes the whole run of digits and points and lets ReadTypedInput judge it, so "1.2.3" fails
    // as one piece. Exponents are not part of the run: "1e5" stops after the 1 and the rest makes
    // Run return #NAME?.
    CellValue Number() {
        const std::size_t start = m_pos;
        while (m_pos < m_text.size() &&
               (std::isdigit(static_cast<unsigned char>(m_text[m_pos])) || m_text[m_pos] == '.')) {
            ++m_pos;
        }
        double n = 0;
        if (ReadTypedInput(m_text.substr(start, m_pos - start), n) != InputKind::Number) {
            return CellValue::Err("#NAME?");
        }
        return CellValue::Num(n);
    }

    // Drops "$" and raises letters to upper case, so "$b$3" is looked up as B3. A parenthesis
    // after the word makes it a function call; otherwise it must be one letter and a row number.
    CellValue NameOrReference() {
        std::string word;
        while (m_pos < m_text.size() &&
               (std::isalnum(static_cast<unsigned char>(m_text[m_pos])) || m_text[m_pos] == '$')) {
            if (m_text[m_pos] != '$') {
                word += static_cast<char>(std::toupper(static_cast<unsigned char>(m_text[m_pos])));
            }
            ++m_pos;
        }
        if (Take('(')) return Function(word);
        const auto range = ParseRangeAddress(word);
        if (!range || !range->IsSingleCell()) return CellValue::Err("#NAME?");
        return m_cells.ValueOf(range->first_column, range->first_row);
    }

    CellValue Function(const std::string& name) {
        std::vector<CellValue> args;
        // An empty list has to skip the loop, because Expr would return an error for the closing
        // parenthesis.
        if (!Take(')')) {
            do {
                args.push_back(Expr());
            } while (Take(','));
            if (!Take(')')) return CellValue::Err("#NAME?");
        }
        if (name == "DEC2HEX" && (args.size() == 1 || args.size() == 2)) return Dec2Hex(args);
        return CellValue::Err("#NAME?");
    }

    // DEC2HEX(number [, places]): 40-bit two's complement for negative
    // numbers (always 10 digits), else at least `places` digits.
    static CellValue Dec2Hex(const std::vector<CellValue>& args) {
        const CellValue number = AsNumber(args[0]);
        if (number.kind == CellValue::Kind::Error) return number;
        const double n = std::trunc(number.number);
        constexpr double kLimit = 549755813888.0;  // 2^39
        if (n < -kLimit || n >= kLimit) return CellValue::Err("#NUM!");
        const int64_t whole = static_cast<int64_t>(n);
        char digits[24];
        // `places` is not looked at for negative numbers. Example: -1 becomes 2^40 - 1, printed as
        // FFFFFFFFFF.
        if (whole < 0) {
            std::snprintf(digits, sizeof digits, "%010llX",
                          static_cast<unsigned long long>(whole + (int64_t{1} << 40)));
            return CellValue::Str(digits);
        }
        std::snprintf(digits, sizeof digits, "%llX", static_cast<unsigned long long>(whole));
        std::string text = digits;
        if (args.size() == 2) {
            const CellValue places = AsNumber(args[1]);
            if (places.kind == CellValue::Kind::Error) return places;
            const double p = std::trunc(places.number);
            // The length test also keeps the subtraction below from wrapping. For 255 with 4
            // places, "FF" gets 4 - 2 = 2 zeros and becomes "00FF"; with 1 place it is #NUM!.
            if (p < 1 || p > 10 || static_cast<double>(text.size()) > p) {
                return CellValue::Err("#NUM!");
            }
            text.insert(0, static_cast<std::size_t>(p) - text.size(), '0');
        }
        return CellValue::Str(text);
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    FormulaEvaluator& m_cells;
};

}  // namespace

CellValue FormulaEvaluator::Evaluate(std::string_view formula) {
    if (formula.empty() || formula.front() != '=') return CellValue::Err("#NAME?");
    return Parser(formula.substr(1), *this).Run();
}

CellValue FormulaEvaluator::ValueOf(char column, int row) {
    const CellKey key{row, column};
    const auto cell = m_cells.find(key);
    if (cell == m_cells.end()) return CellValue::Num(0);
    switch (cell->second.kind) {
        case InputKind::Number:
        case InputKind::Date:
            return CellValue::Num(cell->second.value);
        case InputKind::Text:
            return CellValue::Str(cell->second.input);
        case InputKind::Formula:
            break;
    }
    if (const auto done = m_done.find(key); done != m_done.end()) return done->second;
    // The insert fails when this cell is already being computed further up the call chain. With A1
    // "=B1" and B1 "=A1", asking for A1 reaches A1 a second time, gets #VALUE! here, and both
    // cells then store that error.
    if (!m_busy.insert(key).second) return CellValue::Err("#VALUE!");
    CellValue value = Evaluate(cell->second.input);
    m_busy.erase(key);
    m_done[key] = value;
    return value;
}
