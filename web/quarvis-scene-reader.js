/*
 * Quarvis scene reader: reads a VRML 2.0 (.wrl) or X3D XML (.x3d) scene as a
 * stream of bytes and splits it into
 *
 *   - a skeleton: the scene's text with the contents of its bulk arrays
 *     (Coordinate.point, IndexedFaceSet/IndexedLineSet.coordIndex,
 *     CoordinateInterpolator.keyValue) each replaced by a short marker, and
 *   - the arrays themselves, parsed straight into Float32Array/Int32Array.
 *
 * A morphing scene of a million elements is well over a gigabyte of text,
 * more than a browser can hold in one string; the skeleton stays small, and
 * the numbers take 4 bytes each instead of ~20 characters. X_ITE parses the
 * skeleton, then fillSceneArrays() finds each marker in the loaded scene and
 * puts the array in its place. The numbers are read as X_ITE reads them:
 * the correctly rounded double, stored in the field's Float32Array.
 *
 * Bytes arrive in chunks of any size (a fetch stream, slices of a file);
 * the result does not depend on where the chunks are cut.
 *
 * Works in a page (window.QuarvisSceneReader) and under Node.js (require).
 */
(function (root, factory) {
  "use strict";
  const api = factory();
  if (typeof module === "object" && module.exports) module.exports = api;
  else root.QuarvisSceneReader = api;
})(typeof self !== "undefined" ? self : this, function () {
  "use strict";

  // Node type -> its bulk fields and their element types.
  const BULK_FIELDS = {
    Coordinate: { point: "vec3" },
    IndexedFaceSet: { coordIndex: "int32" },
    IndexedLineSet: { coordIndex: "int32" },
    CoordinateInterpolator: { keyValue: "vec3" },
  };

  // Markers left in the skeleton: [MARK id -MARK] for a vec3 array and
  // [INT_MARK id] for an int32 array. MARK is a power of two, exact in
  // float32, so the loaded field holds it exactly.
  const MARK = 1 / 32768;
  const MARK_TEXT = "0.000030517578125";
  const INT_MARK = -2147483647;

  function markerText(kind, id) {
    return kind === "vec3" ? MARK_TEXT + " " + id + " -" + MARK_TEXT : INT_MARK + " " + id;
  }

  const POW10 = [];
  for (let i = 0, p = 1; i <= 22; ++i, p *= 10) POW10.push(p);

  // A growing array of numbers of one type.
  class NumberArray {
    constructor(kind) {
      this.kind = kind;
      this.data = kind === "vec3" ? new Float32Array(1024) : new Int32Array(1024);
      this.length = 0;
    }

    push(value) {
      if (this.length === this.data.length) {
        const grown = new this.data.constructor(this.data.length * 2);
        grown.set(this.data);
        this.data = grown;
      }
      this.data[this.length++] = value;
    }

    trimmed() {
      return this.data.subarray(0, this.length);
    }
  }

  const SPACE = 0x20, TAB = 0x09, LF = 0x0a, CR = 0x0d, COMMA = 0x2c;
  const HASH = 0x23, QUOTE = 0x22, APOS = 0x27, BACKSLASH = 0x5c;
  const LBRACE = 0x7b, RBRACE = 0x7d, LBRACKET = 0x5b, RBRACKET = 0x5d;
  const LT = 0x3c, GT = 0x3e, EQUALS = 0x3d, SLASH = 0x2f, BANG = 0x21, QUESTION = 0x3f, MINUS = 0x2d;

  function isSpace(c) {
    return c === SPACE || c === TAB || c === LF || c === CR;
  }

  // States of the scanner.
  const S = {
    START: 0, // before the first non-blank byte: decides the format
    // VRML
    V_TEXT: 1,
    V_COMMENT: 2,
    V_STRING: 3,
    V_STRING_ESCAPE: 4,
    V_ARRAY: 5,
    V_ARRAY_COMMENT: 6,
    // XML
    X_TEXT: 10,
    X_AFTER_LT: 11, // just read '<'
    X_MARKUP: 12, // <!...> or <?...> or </...>: up to '>'
    X_COMMENT: 13, // <!-- ... -->
    X_CDATA: 14, // <![CDATA[ ... ]]>
    X_BANG: 15, // read '<!', deciding what follows
    X_TAG_NAME: 16,
    X_IN_TAG: 17, // between attributes
    X_ATTR_NAME: 18,
    X_AFTER_NAME: 19, // attribute name read, waiting for '='
    X_BEFORE_VALUE: 20, // '=' read, waiting for the quote
    X_VALUE: 21, // inside an attribute value that is not bulk
    X_ARRAY: 22, // inside a bulk attribute value
  };

  class SceneSplitter {
    /** name: the file's name, for messages. */
    constructor(name) {
      this.name = name || "scene";
      this.state = S.START;
      this.format = null; // "vrml" or "x3d"
      this.decoder = new TextDecoder("utf-8");
      this.pieces = [];
      this.arrays = [];
      this.line = 1;
      this.bytes = 0;
      // The word being read (bytes) and the last complete word.
      this.word = new Uint8Array(64);
      this.wordLength = 0;
      this.lastWord = "";
      this.types = []; // VRML: node types of the open { } blocks
      this.element = ""; // XML: name of the open tag
      this.quote = 0;
      this.bang = ""; // XML: what follows '<!' so far
      this.tail = 0; // XML: matched bytes of a closing "-->" or "]]>"
      // The array being read and its current token.
      this.current = null;
      this.token = new Uint8Array(64);
      this.tokenLength = 0;
      this.tokenLine = 0;
    }

    fail(expected, found, line = this.line) {
      throw new Error(this.name + ", line " + line + ": expected " + expected + ", found " + found);
    }

    emit(bytes, from, to) {
      if (to > from) this.pieces.push(this.decoder.decode(bytes.subarray(from, to), { stream: true }));
    }

    endWord() {
      if (this.wordLength > 0) {
        this.lastWord = String.fromCharCode.apply(null, this.word.subarray(0, this.wordLength));
        this.wordLength = 0;
      }
    }

    addWordByte(c) {
      // Longer words are no node or field names this reader cares about;
      // they are cut short and match nothing.
      if (this.wordLength < this.word.length) this.word[this.wordLength++] = c;
    }

    bulkKind(type, field) {
      const fields = BULK_FIELDS[type];
      return fields && Object.prototype.hasOwnProperty.call(fields, field) ? fields[field] : null;
    }

    startArray(kind) {
      this.current = new NumberArray(kind);
      this.arrays.push(this.current);
    }

    endArray() {
      const array = this.current;
      if (array.kind === "vec3" && array.length % 3 !== 0)
        this.fail("three numbers per point", array.length + " numbers");
      this.pieces.push(markerText(array.kind, this.arrays.length - 1));
      this.current = null;
    }

    // The token collected in this.token as a number of the array's type.
    endToken() {
      const length = this.tokenLength;
      if (length === 0) return;
      this.tokenLength = 0;
      const t = this.token;
      let i = 0;
      let negative = false;
      if (t[0] === MINUS) {
        negative = true;
        i = 1;
      } else if (t[0] === 0x2b) i = 1;
      let mantissa = 0;
      let significant = 0;
      let exponent = 0;
      let digits = 0;
      while (i < length && t[i] >= 0x30 && t[i] <= 0x39) {
        if (mantissa !== 0 || t[i] !== 0x30) ++significant;
        mantissa = mantissa * 10 + (t[i] - 0x30);
        ++digits;
        ++i;
      }
      if (i < length && t[i] === 0x2e) {
        ++i;
        while (i < length && t[i] >= 0x30 && t[i] <= 0x39) {
          if (mantissa !== 0 || t[i] !== 0x30) ++significant;
          mantissa = mantissa * 10 + (t[i] - 0x30);
          --exponent;
          ++digits;
          ++i;
        }
      }
      let fast = digits > 0 && significant <= 15;
      if (fast && i < length && (t[i] === 0x65 || t[i] === 0x45)) {
        ++i;
        let exponentNegative = false;
        if (t[i] === MINUS) {
          exponentNegative = true;
          ++i;
        } else if (t[i] === 0x2b) ++i;
        let value = 0;
        const start = i;
        while (i < length && t[i] >= 0x30 && t[i] <= 0x39 && value < 10000) value = value * 10 + (t[i++] - 0x30);
        if (i === start) fast = false;
        exponent += exponentNegative ? -value : value;
      }
      let number;
      if (fast && i === length && exponent >= -22 && exponent <= 22) {
        // Both operands exact: one correctly rounded operation.
        number = exponent < 0 ? mantissa / POW10[-exponent] : mantissa * POW10[exponent];
        if (negative) number = -number;
      } else {
        const text = String.fromCharCode.apply(null, t.subarray(0, length));
        number = /^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/.test(text) ? Number(text) : NaN;
        if (Number.isNaN(number)) this.fail("a number", "'" + text + "'", this.tokenLine);
      }
      if (this.current.kind === "int32") {
        if (!Number.isInteger(number) || number < -2147483648 || number > 2147483647)
          this.fail("an integer", "'" + String.fromCharCode.apply(null, t.subarray(0, length)) + "'", this.tokenLine);
      }
      this.current.push(number);
    }

    addTokenByte(c) {
      if (this.tokenLength === 0) this.tokenLine = this.line;
      if (this.tokenLength === this.token.length) {
        this.fail("a number", "'" + String.fromCharCode.apply(null, this.token.subarray(0, 20)) + "...'");
      }
      this.token[this.tokenLength++] = c;
    }

    // The fast path through an array: from `from`, between tokens, reads
    // separators and whole plain numbers of this chunk straight into the
    // array. Returns the index of the first byte left to the general path (a
    // closing byte, a comment, a token that is not plain or that the chunk
    // cuts). Counts the lines it passes.
    scanNumbers(bytes, from, closer) {
      const array = this.current;
      const int = array.kind === "int32";
      const end = bytes.length;
      let i = from;
      while (i < end) {
        let c = bytes[i];
        if (c === SPACE || c === COMMA || c === TAB || c === CR) {
          ++i;
          continue;
        }
        if (c === LF) {
          ++this.line;
          ++i;
          continue;
        }
        if (c === closer || c === HASH) return i;
        let j = i;
        let negative = false;
        if (c === MINUS) {
          negative = true;
          c = bytes[++j];
        }
        let mantissa = 0;
        let digits = 0;
        let exponent = 0;
        while (c >= 0x30 && c <= 0x39) {
          mantissa = mantissa * 10 + (c - 0x30);
          ++digits;
          c = bytes[++j];
        }
        if (c === 0x2e) {
          c = bytes[++j];
          while (c >= 0x30 && c <= 0x39) {
            mantissa = mantissa * 10 + (c - 0x30);
            ++digits;
            --exponent;
            c = bytes[++j];
          }
        }
        // Plain: digits, at most 15 of them (exact in a double), and the
        // token ends here, inside this chunk.
        const ended = j < end && (c === SPACE || c === COMMA || c === LF || c === TAB || c === CR || c === closer);
        if (!ended || digits === 0 || digits > 15 || exponent < -22) return i;
        let value = exponent < 0 ? mantissa / POW10[-exponent] : mantissa;
        if (negative) value = -value;
        if (int && (exponent !== 0 || value > 2147483647 || value < -2147483648)) return i;
        array.push(value);
        i = j;
      }
      return i;
    }

    /** Reads the next bytes of the file (a Uint8Array). */
    push(bytes) {
      let copyFrom = 0; // start of the bytes still to go to the skeleton
      let state = this.state;
      const length = bytes.length;
      for (let i = 0; i < length; ++i) {
        const c = bytes[i];
        if (c === LF) ++this.line;
        switch (state) {
          case S.START:
            if (isSpace(c) || c === 0xef || c === 0xbb || c === 0xbf) break; // blanks, a byte order mark
            if (c === HASH) {
              this.format = "vrml";
              state = S.V_COMMENT;
            } else if (c === LT) {
              this.format = "x3d";
              state = S.X_AFTER_LT;
            } else {
              this.fail("a VRML ('#VRML V2.0 utf8') or X3D ('<?xml', '<X3D') scene", "'" + String.fromCharCode(c) + "'");
            }
            break;

          // ---------------------------------------------------------- VRML
          case S.V_TEXT:
            if (c === HASH) {
              this.endWord();
              state = S.V_COMMENT;
            } else if (c === QUOTE) {
              this.endWord();
              this.lastWord = "";
              state = S.V_STRING;
            } else if (c === LBRACE) {
              this.endWord();
              this.types.push(this.lastWord);
              this.lastWord = "";
            } else if (c === RBRACE) {
              this.endWord();
              this.types.pop();
              this.lastWord = "";
            } else if (c === LBRACKET) {
              this.endWord();
              const kind = this.bulkKind(this.types[this.types.length - 1], this.lastWord);
              this.lastWord = "";
              if (kind) {
                this.emit(bytes, copyFrom, i + 1);
                this.startArray(kind);
                state = S.V_ARRAY;
              }
            } else if (c === RBRACKET) {
              this.endWord();
              this.lastWord = "";
            } else if (isSpace(c) || c === COMMA) {
              this.endWord();
            } else {
              this.addWordByte(c);
            }
            break;
          case S.V_COMMENT:
            if (c === LF || c === CR) state = S.V_TEXT;
            break;
          case S.V_STRING:
            if (c === BACKSLASH) state = S.V_STRING_ESCAPE;
            else if (c === QUOTE) state = S.V_TEXT;
            break;
          case S.V_STRING_ESCAPE:
            state = S.V_STRING;
            break;
          case S.V_ARRAY:
            if (isSpace(c) || c === COMMA) {
              this.endToken();
              i = this.scanNumbers(bytes, i + 1, RBRACKET) - 1;
            } else if (c === RBRACKET) {
              this.endToken();
              this.endArray();
              copyFrom = i;
              state = S.V_TEXT;
            } else if (c === HASH) {
              this.endToken();
              state = S.V_ARRAY_COMMENT;
            } else this.addTokenByte(c);
            break;
          case S.V_ARRAY_COMMENT:
            if (c === LF || c === CR) state = S.V_ARRAY;
            break;

          // ----------------------------------------------------------- XML
          case S.X_TEXT:
            if (c === LT) state = S.X_AFTER_LT;
            break;
          case S.X_AFTER_LT:
            if (c === BANG) {
              this.bang = "";
              state = S.X_BANG;
            } else if (c === QUESTION || c === SLASH) state = S.X_MARKUP;
            else {
              this.wordLength = 0;
              this.addWordByte(c);
              state = S.X_TAG_NAME;
            }
            break;
          case S.X_BANG:
            this.bang += String.fromCharCode(c);
            if (this.bang === "--") {
              this.tail = 0;
              state = S.X_COMMENT;
            } else if (this.bang === "[CDATA[") {
              this.tail = 0;
              state = S.X_CDATA;
            } else if (!"--".startsWith(this.bang) && !"[CDATA[".startsWith(this.bang)) {
              state = c === GT ? S.X_TEXT : S.X_MARKUP;
            }
            break;
          case S.X_MARKUP:
            if (c === GT) state = S.X_TEXT;
            break;
          case S.X_COMMENT:
            // Ends at "-->".
            if (c === MINUS) this.tail = Math.min(this.tail + 1, 2);
            else {
              if (c === GT && this.tail === 2) state = S.X_TEXT;
              this.tail = 0;
            }
            break;
          case S.X_CDATA:
            // Ends at "]]>".
            if (c === RBRACKET) this.tail = Math.min(this.tail + 1, 2);
            else {
              if (c === GT && this.tail === 2) state = S.X_TEXT;
              this.tail = 0;
            }
            break;
          case S.X_TAG_NAME:
            if (isSpace(c) || c === GT || c === SLASH) {
              this.endWord();
              this.element = this.lastWord;
              state = c === GT ? S.X_TEXT : S.X_IN_TAG;
            } else this.addWordByte(c);
            break;
          case S.X_IN_TAG:
            if (c === GT) state = S.X_TEXT;
            else if (!isSpace(c) && c !== SLASH) {
              this.wordLength = 0;
              this.addWordByte(c);
              state = S.X_ATTR_NAME;
            }
            break;
          case S.X_ATTR_NAME:
            if (c === EQUALS) {
              this.endWord();
              state = S.X_BEFORE_VALUE;
            } else if (isSpace(c)) {
              this.endWord();
              state = S.X_AFTER_NAME;
            } else if (c === GT) {
              this.endWord();
              state = S.X_TEXT;
            } else this.addWordByte(c);
            break;
          case S.X_AFTER_NAME:
            if (c === EQUALS) state = S.X_BEFORE_VALUE;
            else if (c === GT) state = S.X_TEXT;
            else if (!isSpace(c)) {
              this.wordLength = 0;
              this.addWordByte(c);
              state = S.X_ATTR_NAME;
            }
            break;
          case S.X_BEFORE_VALUE:
            if (c === QUOTE || c === APOS) {
              this.quote = c;
              const kind = this.bulkKind(this.element, this.lastWord);
              if (kind) {
                this.emit(bytes, copyFrom, i + 1);
                this.startArray(kind);
                state = S.X_ARRAY;
              } else state = S.X_VALUE;
            } else if (!isSpace(c)) this.fail("a quoted attribute value", "'" + String.fromCharCode(c) + "'");
            break;
          case S.X_VALUE:
            if (c === this.quote) state = S.X_IN_TAG;
            break;
          case S.X_ARRAY:
            if (isSpace(c) || c === COMMA) {
              this.endToken();
              i = this.scanNumbers(bytes, i + 1, this.quote) - 1;
            } else if (c === this.quote) {
              this.endToken();
              this.endArray();
              copyFrom = i;
              state = S.X_IN_TAG;
            } else this.addTokenByte(c);
            break;
        }
      }
      if (state !== S.V_ARRAY && state !== S.V_ARRAY_COMMENT && state !== S.X_ARRAY) this.emit(bytes, copyFrom, length);
      this.state = state;
      this.bytes += length;
    }

    /** Ends the file: { format, skeleton, arrays: [{kind, data}] }. */
    finish() {
      if (this.state === S.START) this.fail("a VRML or X3D scene", "an empty file");
      if (this.state === S.V_ARRAY || this.state === S.V_ARRAY_COMMENT || this.state === S.X_ARRAY)
        this.fail("the end of the array", "the end of the file");
      this.pieces.push(this.decoder.decode());
      const skeleton = this.pieces.join("");
      this.pieces = [];
      const arrays = this.arrays.map((array) => ({ kind: array.kind, data: array.trimmed() }));
      this.arrays = [];
      return { format: this.format, skeleton, arrays };
    }
  }

  function sfNodeKey(node) {
    try {
      return node.getValue();
    } catch {
      return null;
    }
  }

  // The array id a loaded field holds as its marker, or -1.
  function markerId(field, kind) {
    if (kind === "vec3") {
      if (field.length !== 1) return -1;
      const point = field[0];
      return point.x === MARK && point.z === -MARK ? point.y : -1;
    }
    // X_ITE closes an IndexedFaceSet's last face with a -1 of its own.
    const closed = field.length === 3 && field[2] === -1;
    if ((field.length !== 2 && !closed) || field[0] !== INT_MARK) return -1;
    return field[1];
  }

  /**
   * Calls visit(node) once for every node reachable from the scene's root
   * nodes (SFNode objects of X_ITE's API). X3DConstants: X3D.X3DConstants.
   */
  function forEachNode(scene, X3DConstants, visit) {
    const seen = new Set();
    const stack = Array.from(scene.rootNodes);
    while (stack.length) {
      const node = stack.pop();
      if (!node) continue;
      const key = sfNodeKey(node);
      if (!key || seen.has(key)) continue;
      seen.add(key);
      visit(node);
      for (const definition of node.getFieldDefinitions()) {
        if (definition.dataType === X3DConstants.SFNode) stack.push(node.getField(definition.name));
        else if (definition.dataType === X3DConstants.MFNode) for (const child of node.getField(definition.name)) stack.push(child);
      }
    }
  }

  /**
   * Puts the arrays back into a scene X_ITE built from the skeleton.
   * Throws when an array finds no place.
   */
  function fillSceneArrays(scene, arrays, X3DConstants) {
    let filled = 0;
    forEachNode(scene, X3DConstants, (node) => {
      const fields = BULK_FIELDS[node.getNodeTypeName()];
      if (!fields) return;
      for (const name of Object.keys(fields)) {
        const field = node.getField(name);
        const id = markerId(field, fields[name]);
        if (id >= 0 && id < arrays.length && arrays[id] && arrays[id].kind === fields[name]) {
          field.setValue(arrays[id].data);
          arrays[id] = null; // each array has one place; frees it as it goes
          ++filled;
        }
      }
    });
    if (filled !== arrays.length)
      throw new Error("the scene's arrays did not all find their nodes (" + filled + " of " + arrays.length + ")");
    return filled;
  }

  return { SceneSplitter, fillSceneArrays, forEachNode, BULK_FIELDS };
});
