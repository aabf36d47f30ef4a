/*
 * Supplies the table that ties each operator or function name of the expression language to the
 * code that evaluates it, its smallest and largest argument count, its direction kind and its help
 * text. The help arrays are private to this unit and reach the outside only through the pointers
 * stored in the rows. Those pointers carry no length, so a reader depends on the two nulls in each
 * array. The row count is computed from the table's size, so adding or removing a row needs no
 * other edit here. Nothing in this unit runs an evaluator; it only stores the addresses.
 */
#include "lang/functions.h"

#include "lang/builtins.h"

// ORDER: the picker lists the rows in this order and a row with a direction kind is followed by
// its per-axis rows.

namespace {

// Help lines: the description, a name and a description per argument (the direction first),
// null, example and note lines, null.

constexpr const char* kHelp_malloc[] = { "allocate data", "type", "[c|complex] n1|n2|n4|i1|i2|i4|r4|r8", "x", "x resolution", "y", "y resolution", "z", "z resolution", "t", "t resolution", nullptr, "c0=malloc(\"complex i2\",256,256,10,1)", "all elements are zero", nullptr };
// Strings before the first null come as one description plus two per argument, so their number is
// 1 + 2 * arguments. Here that is 1 + 2 * 1 = 3, which puts the first null at index 3 and the
// closing null at index 6. A dropped name or description would shift every later pair by one, and
// a dropped null would send a reader past the end of the array.
constexpr const char* kHelp_free[] = { "free data array", "d0", "data array to delete", nullptr, "free(d0)", "views of d0 are closed", nullptr };
// The percent signs here are plain text to be shown as they are. Passing one of these lines to a
// printf-style call as its format would make the call look for arguments that were never given, so
// such text has to go through as a %s argument.
constexpr const char* kHelp_printf[] = { "printout data", "format", "format such as \"%10.2f\"; %f, %e, %E, %g, %G or %s", "d0", "input data array", nullptr, "printf(\"%g\",d0)", "an empty format prints every element in the default notation", nullptr };
// The mask comes first and the data second. Any non-zero mask element keeps its partner, so the 1
// and 0 result described for finite can serve directly as the mask.
constexpr const char* kHelp_select[] = { "select data based on mask", "mask", "non-zero where an element is kept", "d0", "input data array", nullptr, "c0=select(mask,d0)", nullptr };
constexpr const char* kHelp_get_rgb[] = { "get rgb palette", "\"name\"", "palette or data array name", nullptr, "c0=get_rgb(\"jet\")", "c0 will have resolution [3][256]", nullptr };
// The table gives this row exactly one argument, so the caller has no way to pass a seed and the
// help names the fixed one. srand is the two-argument row for choosing it. If the seed used by the
// evaluator changes, this note has to change with it.
constexpr const char* kHelp_rand[] = { "randomize a complex matrix", "x", "list of resolutions", nullptr, "c0=rand({256,256,8})", "uniform numbers from 0 to 1, seed 777", nullptr };
constexpr const char* kHelp_srand[] = { "randomize a complex matrix", "res", "list of resolutions", "seed", "seed of the generator", nullptr, "c0=srand({256,256,8},10023)", nullptr };
// The order is distribution, standard deviation, then resolutions, and the row demands all three.
// The list of resolutions is one argument however many entries it has, so the example with three
// resolutions still counts as 3.
constexpr const char* kHelp_noise[] = { "fill array with noise", "\"distribution\"", "gauss or normal", "sd", "standard deviation", "res", "list of resolutions", nullptr, "c0=noise(\"gauss\",.2,x{256,256,16})", nullptr };
// The row accepts only the data array, so the limits come from the current roi and not from the
// call. The same expression can therefore give a different result after the roi has been moved.
// The note states a precondition on the plots that the argument count cannot express.
constexpr const char* kHelp_crop1d[] = { "crop data to the 1d roi", "d0", "input data array", nullptr, "c0=crop1d(d0)", "the 1d plots must be in x roi mode", nullptr };
// Cropping to a bounding box keeps the result rectangular, so for an elliptic or drawn roi it also
// holds elements that lie outside the outline. points2d is the row that describes taking just the
// points inside.
constexpr const char* kHelp_crop2d[] = { "crop data to the 2d roi", "d0", "input data array", nullptr, "c0=crop2d(d0)", "every xy plane is cut to the bounding box of the roi", nullptr };
constexpr const char* kHelp_fill1d[] = { "fill the 1d roi", "d0", "input data array", "fill", "complex value to fill roi", nullptr, "c0=fill1d(d0,iq(0,0))", nullptr };
constexpr const char* kHelp_fill2d[] = { "fill the 2d roi", "d0", "input data array", "fill", "complex value to fill roi", nullptr, "c0=fill2d(d0,iq(0,0))", nullptr };
// Complement of fill1d with the same arguments: fill1d replaces what lies inside the roi and keeps
// the rest, while this one keeps the inside and replaces the rest. strip2d and fill2d form the
// same pair for the plane, so a change to the wording of one should be carried to its partner.
constexpr const char* kHelp_strip1d[] = { "fill outside the 1d roi", "d0", "input data array", "fill", "complex value to fill outside the roi", nullptr, "c0=strip1d(d0,iq(0,0))", nullptr };
constexpr const char* kHelp_strip2d[] = { "fill outside the 2d roi", "d0", "input data array", "fill", "complex value to fill outside the roi", nullptr, "c0=strip2d(d0,iq(0,0))", nullptr };
// The result is a list of n points for each plane, which is why the y resolution becomes 1 while z
// and t stay. The original x and y position of a point can't be read from that shape.
constexpr const char* kHelp_points2d[] = { "points inside the 2d roi", "d0", "input data array", nullptr, "c0=points2d(d0)", "creates 1d array for each data plane", "c0 will have resolution [n][1][z][t]", nullptr };
constexpr const char* kHelp_set1droi[] = { "set the 1d roi", "d0", "two x indexes", nullptr, "set1droi({10,40})", nullptr };
// A complex value holds two numbers, so one element is enough for a corner. The example passes two
// elements, iq(10,20) and iq(30,40), and these two opposite corners fix the whole rectangle. The
// plain index form suits types that need a single coordinate per limit.
constexpr const char* kHelp_set2droi[] = { "set a 2d roi", "\"type\"", "x, y, rect, ellip or draw", "d0", "indexes or complex corners", nullptr, "set2droi(\"rect\",x{iq(10,20),iq(30,40)})", nullptr };
// First of the seven operator entries, from = to /xy. Their table rows hold a null function
// pointer, because they are written between operands and not called by name. Code that calls
// through a row has to test the pointer first. The output is listed before the input here to match
// the order in which d1=d0 is written.
constexpr const char* kHelp_assign[] = { "assign data", "d1", "output data array", "d0", "input data array", nullptr, "d1=d0", nullptr };
constexpr const char* kHelp_minus[] = { "subtract data sets", "d0", "input data array", "d1", "input data array", nullptr, "c0=d0-d1", nullptr };
constexpr const char* kHelp_plus[] = { "add data sets", "d0", "input data array", "d1", "input data array", nullptr, "c0=d0+d1", nullptr };
constexpr const char* kHelp_times[] = { "multiply data sets", "d0", "input data array", "d1", "input data array", nullptr, "c0=d0*d1", nullptr };
constexpr const char* kHelp_divide[] = { "divide data sets", "d0", "input data array", "d1", "input data array", nullptr, "c0=d0/d1", nullptr };
// One row stands for the whole family: the table lists only *xy, and the last note tells the user
// that other axis pairs exist. A search of the table for *xz finds nothing, so the table alone
// can't decide whether such an operator is valid.
constexpr const char* kHelp_matmul[] = { "matrix multiply in the xy plane", "d0", "input data array", "d1", "input data array", nullptr, "c0=d0 *xy d1", "x runs along the columns, y along the rows", "any pair of axes: *xz, *yt, *tu ...", nullptr };
// The divisor is the left factor of the product being solved, so the result corresponds to
// inverse(d1) *xy d0 and not to d0 *xy inverse(d1). Matrix products do not commute, so the two
// differ in general. In the 1 by 1 case d0 = 6 and d1 = 2 give c0 = 3. Unlike the multiply, the
// help admits the axis pair only in the order x, y, z, t, u, v.
constexpr const char* kHelp_matdiv[] = { "matrix divide in the xy plane", "d0", "input data array", "d1", "square matrix to divide by", nullptr, "c0=d0 /xy d1", "c0 solves d1 *xy c0 = d0 (least squares)", "any pair in the order x, y, z, t, u, v: /xz, /yt ...", nullptr };
// Unlike the / operator, this row has an evaluator and is called by name with two arguments. iqmul
// is its counterpart for multiplication.
constexpr const char* kHelp_iqdiv[] = { "element divide of data sets", "d0", "input data array", "d1", "input data array", nullptr, "c0=iqdiv(d0,d1)", nullptr };
constexpr const char* kHelp_iqmul[] = { "element multiply of data sets", "d0", "input data array", "d1", "input data array", nullptr, "c0=iqmul(d0,d1)", nullptr };
// The type is the first argument and the data the second, the reverse of most rows that modify an
// array. The type is given as text in the same spelling that malloc takes.
constexpr const char* kHelp_cast[] = { "cast data type", "type", "type name such as \"r4\" or \"complex i2\"", "data", "input data array", nullptr, "c0=cast(type,data)", nullptr };
constexpr const char* kHelp_i[] = { "return i component of complex data", "data", "input data array", nullptr, "c0=i(data)", nullptr };
constexpr const char* kHelp_q[] = { "return q component of complex data", "data", "input data array", nullptr, "c0=q(data)", nullptr };
constexpr const char* kHelp_mag[] = { "return magnitude of complex data", "data", "input data array", nullptr, "c0=mag(data)", nullptr };
// The squared form needs no square root: for iq(3,4) it is 9 + 16 = 25, where mag gives 5.
constexpr const char* kHelp_mag2[] = { "return magnitude squared of complex data", "data", "input data array", nullptr, "c0=mag2(data)", nullptr };
constexpr const char* kHelp_phase[] = { "return phase of complex data", "data", "input data array", nullptr, "c0=phase(data)", nullptr };
constexpr const char* kHelp_iq[] = { "return iq complex data set", "idata", "input i data array", "qdata", "input q data array", nullptr, "c0=iq(idata,qdata)", nullptr };
constexpr const char* kHelp_mp[] = { "convert polar to iq data array", "mdata", "input magnitude array", "pdata", "input phase array", nullptr, "c0=mp(mdata,pdata)", nullptr };
// A unitary value has magnitude 1, so only the phase is carried: phase 0 becomes iq(1,0). This is
// the row for a complex exponential, since exp works on the two components separately.
constexpr const char* kHelp_cexp[] = { "convert phase to unitary complex", "pdata", "input phase array", nullptr, "c0=cexp(pdata)", nullptr };
constexpr const char* kHelp_conj[] = { "return conjugate of complex data", "data", "input data array", nullptr, "c0=conj(data)", nullptr };
constexpr const char* kHelp_finite[] = { "test data for INF and NAN", "data", "input data array", nullptr, "c0=finite(d0)", "1 where the element is finite, else 0", nullptr };
// The note about i and q points recurs in the entries from here to y1 and separates them from true
// complex functions. By that rule fabs of iq(-3,4) is iq(3,4), whereas mag of the same element is
// the single number 5.
constexpr const char* kHelp_fabs[] = { "absolute value", "data", "input data array", nullptr, "c0=fabs(d0)", "each function is applied separately to each i and q point", nullptr };
// By the component rule exp of iq(0,0) is iq(1,1), not the complex result iq(1,0). For a phase
// that should become a complex number, cexp is the matching entry.
constexpr const char* kHelp_exp[] = { "e raised to a power", "data", "input data array", nullptr, "c0=exp(d0)", "each function is applied separately to each i and q point", nullptr };
// With the exponent 2 of the example, iq(3,4) becomes iq(9,16) component by component. The complex
// square would be iq(-7,24), which is what an ordinary complex product of the element with itself
// yields.
constexpr const char* kHelp_pow[] = { "raise ", "data", "input data array", "exp", "input exponent array", nullptr, "c0=pow(d0,2)", "each function is applied separately to each i and q point", nullptr };
constexpr const char* kHelp_log10[] = { "log base 10", "data", "input data array", nullptr, "c0=log10(d0)", "each function is applied separately to each i and q point", nullptr };
constexpr const char* kHelp_log2[] = { "log base 2", "data", "input data array", nullptr, "c0=log2(d0)", "each function is applied separately to each i and q point", nullptr };
constexpr const char* kHelp_log[] = { "log base e", "data", "input data array", nullptr, "c0=log(d0)", "each function is applied separately to each i and q point", nullptr };
constexpr const char* kHelp_sqrt[] = { "square root", "data", "input data array", nullptr, "c0=sqrt(d0)", "each function is applied separately to each i and q point", nullptr };
constexpr const char* kHelp_cos[] = { "cosine function in radians", "data", "input data array", nullptr, "c0=cos(d0)", "each function is applied separately to each i and q point", nullptr };
constexpr const char* kHelp_sin[] = { "sine function in radians", "data", "input data array", nullptr, "c0=sin(d0)", "each function is applied separately to each i and q point", nullptr };
constexpr const char* kHelp_tan[] = { "tangent function in radians", "data", "input data array", nullptr, "c0=tan(d0)", "each function is applied separately to each i and q point", nullptr };
constexpr const char* kHelp_acos[] = { "arc cosine function in radians", "data", "input data array", nullptr, "c0=acos(d0)", "each function is applied separately to each i and q point", nullptr };
constexpr const char* kHelp_asin[] = { "arc sine function in radians", "data", "input data array", nullptr, "c0=asin(d0)", "each function is applied separately to each i and q point", nullptr };
constexpr const char* kHelp_atan[] = { "arc tangent function over pi", "data", "input data array", nullptr, "c0=atan(d0)", "each function is applied separately to each i and q point", nullptr };
// The q array comes before the i array, as in the C function atan2(y, x). iq takes them the other
// way round, i first, so the arguments of one call can't be copied to the other unchanged.
constexpr const char* kHelp_atan2[] = { "arc tangent function over 2pi", "qdata", "input q data array", "idata", "input i data array", nullptr, "c0=atan2(q0,i0)", "each function is applied separately to each i and q point", nullptr };
constexpr const char* kHelp_cosh[] = { "hyperbolic cosine function", "data", "input data array", nullptr, "c0=cosh(d0)", "each function is applied separately to each i and q point", nullptr };
constexpr const char* kHelp_sinh[] = { "hyperbolic sine function", "data", "input data array", nullptr, "c0=sinh(d0)", "each function is applied separately to each i and q point", nullptr };
constexpr const char* kHelp_tanh[] = { "hyperbolic tangent function", "data", "input data array", nullptr, "c0=tanh(d0)", "each function is applied separately to each i and q point", nullptr };
constexpr const char* kHelp_j0[] = { "bessel function of the first kind order 0", "data", "input data array", nullptr, "c0=j0(d0)", "each function is applied separately to each i and q point", nullptr };
constexpr const char* kHelp_j1[] = { "bessel function of the first kind order 1", "data", "input data array", nullptr, "c0=j1(d0)", "each function is applied separately to each i and q point", nullptr };
constexpr const char* kHelp_y0[] = { "bessel function of the second kind order 0", "data", "input data array", nullptr, "c0=y0(d0)", "each function is applied separately to each i and q point", nullptr };
constexpr const char* kHelp_y1[] = { "bessel function of the second kind order 1", "data", "input data array", nullptr, "c0=y1(d0)", "each function is applied separately to each i and q point", nullptr };
// Shows how a direction row and its per-axis rows fit together. cat takes 3 arguments with the
// direction first; catx, caty, catz and catt have the axis in their name and take 2. The count of
// a per-axis row is therefore one less than that of its parent, and both must change together. The
// per-axis rows hold a null help pointer, so code that displays help has to test it before
// reading.
constexpr const char* kHelp_cat[] = { "concatenate data", "\"xyzt\"", "direction of operation; choose one", "d0", "input array to concatenate", "d1", "input array to concatenate", nullptr, "c0=catz(d0,d1)", "c0=cat(\"z\",d0,d1)", "concatenate the two arrays d0 and d1 along z", nullptr };
// The two array arguments mark the ends of a range, so arrays that the call doesn't mention also
// enter the result. This works only with named arrays, since a temporary result has no place in a
// range of names. cat, by contrast, joins exactly the two arrays it is given.
constexpr const char* kHelp_catm[] = { "concatenate a range of data", "\"xyzt\"", "direction of operation; choose one", "d0", "first named array of the range", "dn", "last named array of the range", nullptr, "c0=catmz(d0,dn)", "c0=catm(\"z\",d0,dn)", "concatenate the named arrays from d0 to dn along z", nullptr };
// Takes the same arguments as catm but destroys its inputs, including the arrays between the two
// that are named. An expression that still needs any of them afterwards has to use catm.
constexpr const char* kHelp_catmd[] = { "concatenate a range of data and delete it", "\"xyzt\"", "direction of operation; choose one", "d0", "first named array of the range", "dn", "last named array of the range", nullptr, "c0=catmdz(d0,dn)", "c0=catmd(\"z\",d0,dn)", "concatenate the named arrays from d0 to dn along z, then free them", nullptr };
constexpr const char* kHelp_clip[] = { "clip i and q data", "d0", "input data array", "min", "lower bound", "max", "upper bound", nullptr, "c0=clip(d0,min,max)", nullptr };
// Chop is also offered as a flag before and after the transforms ft and mrft, so using both this
// function and the flag on the same axis would apply it twice.
constexpr const char* kHelp_chop[] = { "chop data", "\"xyzt\"", "direction of operation", "d0", "input data array", nullptr, "c0=chop(\"x\",d0)", nullptr };
// Both indexes count from 0 and the second is the last one kept, not a length or an end past it.
// With i = 10 and j = 19 that is 19 - 10 + 1 = 10 elements along the axis.
constexpr const char* kHelp_cut[] = { "cut data along x", "\"xyzt\"", "direction of operation", "d0", "input data array", "i", "first index", "j", "last index", nullptr, "c0=cut(\"x\",d0,i,j)", "NOTE index starts at 0", nullptr };
// The direction string has two letters more than usual, r and s, and this is why the fill and
// strip rows use kDirRadial where the others use kDirAxis. Each of the two is followed by six
// rows, x, y, z, t, r and s, with 4 arguments where the parent has 5.
constexpr const char* kHelp_fill[] = { "fill data", "\"xyztrs\"", "direction of operation", "d0", "input data array", "i", "first index", "j", "last index", "fill", "fill value", nullptr, "c0=fill(\"x\",d0,i,j,iq(0,0))", nullptr };
// Keeps the range i to j and overwrites everything else, the opposite of fill with the same five
// arguments. Swapping the two names in an expression still passes the argument count check, so the
// wording here is what tells them apart.
constexpr const char* kHelp_strip[] = { "save data in the strip, fill the rest", "\"xyztrs\"", "direction of operation; choose one", "d0", "input data array", "i", "first index", "j", "last index", "fill", "fill value", nullptr, "c0=strip(\"x\",d0,i,j,iq(0,0))", nullptr };
// The number is the new total resolution, not the amount to add. Padding 200 elements to 256 adds
// 56 zeros, here all after the data, so the existing elements keep their indexes.
constexpr const char* kHelp_pad[] = { "zero pad data array", "\"xyzt\"", "direction of operation", "d0", "input data array", "n", "new resolution", nullptr, "c0=pad(\"x\",d0,256)", "high indexes are zero filled", nullptr };
// Takes the same arguments as pad but divides the zeros between both ends. Going from 200 to 256
// puts 28 on each side, so an element at index 0 moves to index 28. Indexes computed before the
// call are then no longer valid for the result.
constexpr const char* kHelp_padsim[] = { "symmetrically zero pad data array", "\"xyzt\"", "direction of operation", "d0", "input data array", "n", "new resolution", nullptr, "c0=padsim(\"x\",d0,256)", nullptr };
constexpr const char* kHelp_shift[] = { "shift data", "\"xyzt\"", "direction of operation", "d0", "input data array", "i", "shift amount", nullptr, "c0=shift(\"x\",d0,1)", nullptr };
constexpr const char* kHelp_flip[] = { "flip data", "\"xyzt\"", "direction of operation", "d0", "input data array", nullptr, "c0=flip(\"x\",d0)", nullptr };
// Takes a direction as its first argument, yet its row uses kDirNone and has no per-axis rows, so
// the full three-argument form is the one to call. The number is the resulting resolution: 5 along
// t turns a single frame into five.
constexpr const char* kHelp_tile[] = { "tile: resize data set", "\"xyzt\"", "direction of operation", "data", "input data array", "n", "new resolution", nullptr, "c0=tile(\"t\",data,5)", "array data will be tiled to new dimension [][][][t]", nullptr };
// The whole of d1 has to find room from the start index on: 16 elements placed at index 240 of a
// 256-element axis end at 240 + 16 - 1 = 255, the last valid index. This entry's rows go beyond
// the four axes named in the help and also cover u and v.
constexpr const char* kHelp_stuff1d[] = { "stuff one data set into another one direction", "\"xyzt\"", "direction of operation; choose one", "d0", "input data array", "d1", "data array to stuff", "index", "start index in d0", nullptr, "c0=stuff1d(\"x\",d0,d1,index)", "all of d1 will be stuffed into d0", nullptr };
// The row allows 2 to 7 arguments: the array and the x resolution are required, and the other five
// axes may be left off, as the example does after z. The seven argument pairs here match that
// maximum. The new shape 256 * 256 * 2 needs 131072 elements, so the input must hold at least that
// many; with a larger input the copy in sequence uses its first 131072.
constexpr const char* kHelp_reshape[] = { "reshape matrix", "d0", "input data array", "x",
    "new x resolution", "y", "new y resolution", "z", "new z resolution", "t", "new t resolution",
    "u", "new u resolution", "v", "new v resolution", nullptr, "c0=reshape(d0,256,256,2)",
    "the input array d0 is copied sequentially into the new array",
    "NOTE new data size must be <= input array", nullptr };
// Same copy and same size rule as reshape, but the resolutions travel in one list. The row
// therefore takes exactly 2 arguments, whatever the number of axes, and the list can be computed
// by another expression.
constexpr const char* kHelp_shape[] = { "reshape matrix", "d0", "input data array", "res",
    "list of new resolutions", nullptr, "c0=shape(d0,{256,256,2})",
    "the input array d0 is copied sequentially into the new array",
    "NOTE new data size must be <= input array", nullptr };
// Only axes of length 1 go, so the number of elements and their order are unchanged: [256][1][8]
// becomes [256][8]. Later axes move down to fill the gap, so a direction letter used afterwards
// may refer to different data.
constexpr const char* kHelp_squeeze[]
    = { "remove dimensions of 1", "d0", "input data array", nullptr, "c0=squeeze(d0)", nullptr };
// Each position of the string names the old axis that moves there. With "xzyt" an array of
// [256][128][10][4] becomes [256][10][128][4]. The letters state a complete order, not a pair to
// exchange as in trans.
constexpr const char* kHelp_permute[] = { "transpose in multiple directions; choose 2 to 6",
    "\"xzyt\"", "new order of the axes", "d0", "input data array", nullptr,
    "c0=permute(\"xzyt\",d0)", "dimensions z and y are swapped", nullptr };
// This is the only row with the direction kind kDirPair, since it needs two axes at once and a
// single-axis choice would not describe a transpose. The asterisk form gives the conjugate
// transpose; plain "xy" leaves the sign of the q component alone.
constexpr const char* kHelp_trans[]
    = { "transpose data", "\"xy\"", "direction of operation; choose two", "d0", "input data array",
          nullptr, "c0=trans(\"xy\",d0)", "xy* also conjugates complex data", nullptr };
constexpr const char* kHelp_rotxy[]
    = { "rotate data +90 in xy plane", "d0", "input data array", nullptr, "c0=rotxy(d0)", nullptr };
// Inverse of rotxy: turning by +90 and then by minus 90 restores the array. One turn exchanges the
// x and y resolutions, so a 256 by 128 plane becomes 128 by 256.
constexpr const char* kHelp_rotmxy[] = { "rotate data minus 90 in xy plane", "d0",
    "input data array", nullptr, "c0=rotmxy(d0)", nullptr };
// Three arguments are required and up to six index arrays may follow, one for each axis, hence the
// range 3 to 9 in the row. The index arrays go by the fixed axis order and not by the order of
// letters in the direction string: if x and z are selected, i1 belongs to x and i2 to z, even when
// the string is written "zx". init supplies the shape and type of the result.
constexpr const char* kHelp_gather[] = { "gather data", "\"xyzt\"", "direction of operation", "d0",
    "input data array", "init", "array giving the result's shape and type", "i1",
    "index array of the first selected axis (in the order x, y, z, t, u, v)", "i2",
    "index array of the second selected axis", "i3", "index array of the third selected axis", "i4",
    "index array of the fourth selected axis", "i5", "index array of the fifth selected axis", "i6",
    "index array of the sixth selected axis", nullptr, "c0=gather(\"y\",d0,init,iy)", nullptr };
// Shares its argument layout and its fixed axis order with gather, but init has another role: here
// it is the array that receives the data, so its contents matter and not just its shape. The
// indexes say where elements go, whereas in gather they say where elements come from.
constexpr const char* kHelp_scatter[] = { "scatter data", "\"xyzt\"", "direction of operation",
    "d0", "input data array", "init", "array the data are scattered into", "i1",
    "index array of the first selected axis (in the order x, y, z, t, u, v)", "i2",
    "index array of the second selected axis", "i3", "index array of the third selected axis", "i4",
    "index array of the fourth selected axis", "i5", "index array of the fifth selected axis", "i6",
    "index array of the sixth selected axis", nullptr, "c0=scatter(\"y\",d0,init,iy)", nullptr };
constexpr const char* kHelp_eflip[]
    = { "epi frequency flip", "d0", "input data array", "etl", "echo train length", nullptr,
          "c0=eflip(d0,4)", "assumes standard interleaved epi acquisition", nullptr };
// Sorting and frequency flipping are separate steps, as the note says, so data that need both have
// to pass through eflip as well. Both calls take the echo train length, and it should be the same
// number in each.
constexpr const char* kHelp_esort[]
    = { "epi phase sort", "d0", "input data array", "etl", "echo train length", nullptr,
          "c0=esort(d0,4)", "takes time ordered epi data and sorts phase encoding steps.",
          "NOTE: esort does not flip data in frequency", nullptr };
constexpr const char* kHelp_median[]
    = { "median filter", "\"xyzt\"", "direction of operation; choose one", "d0", "input data array",
          nullptr, "c0=median(\"x\",d0)", nullptr };
constexpr const char* kHelp_sort[]
    = { "sort data", "\"xyzt\"", "direction of operation; choose one", "d0", "input data array",
          nullptr, "c0=sort(\"x\",d0)", nullptr };
// Complex numbers have no natural order, so a median needs to be told which real quantity to rank
// by; the options argument chooses it. The kernel size comes last and as a list, one entry per
// axis, so {3,3} ranks 9 elements around each point.
constexpr const char* kHelp_cmedian[] = { "circular median filter", "d0", "input data array",
    "options", "sort on: 0=i, 1=q, 2=mag, 3=phase", "res", "list of kernel resolution", nullptr,
    "c0=cmedian(d0,0,{3,3})", nullptr };
// The filter size comes first and the data second, unlike cmedian, where the data lead and the
// kernel is last. erode takes the same three arguments in the same order, so the two can be
// exchanged or chained without rearranging a call.
constexpr const char* kHelp_dilate[]
    = { "dilate filter", "dim", "dimension of filter", "d0", "input data array", "circular",
          "1 for circular, 0 for the valid region", nullptr, "c0=dilate({3,3},d0,1)", nullptr };
constexpr const char* kHelp_erode[]
    = { "erode filter", "dim", "dimension of filter", "d0", "input data array", "circular",
          "1 for circular, 0 for the valid region", nullptr, "c0=erode({3,3},d0,1)", nullptr };
constexpr const char* kHelp_interp[]
    = { "interpolate data", "\"xyzt\"", "multiple direction of operation", "d0", "input data array",
          "res", "new resolution", nullptr, "c0=interp(\"xy\",d0,256)", nullptr };
constexpr const char* kHelp_wrap1d[]
    = { "1d phase unwrap", "\"xyzt\"", "direction of operation; choose one", "d0",
          "input data array", nullptr, "c0=wrap1d(\"x\",d0)", nullptr };
constexpr const char* kHelp_fillinf[] = { "fillinf", "d0", "input data array", "fill", "fill value",
    nullptr, "c0=fillinf(d0,fill)", nullptr };
constexpr const char* kHelp_integrate[]
    = { "integrate data", "\"xyzt\"", "multiple direction of operation", "d0", "input data array",
          nullptr, "c0=integrate(\"xy\",d0)", nullptr };
constexpr const char* kHelp_mean[] = { "mean", "\"xyzt\"", "direction of operation; choose one",
    "d0", "input data", nullptr, "c0=mean(\"x\",d0)", nullptr };
constexpr const char* kHelp_max[]
    = { "max (maximum projection)", "\"xyzt\"", "multiple direction of operation", "d0",
          "input data array", nullptr, "c0=max(\"xy\",d0)", nullptr };
constexpr const char* kHelp_min[]
    = { "min (minimum projection)", "\"xyzt\"", "multiple direction of operation", "d0",
          "input data array", nullptr, "c0=min(\"xy\",d0)", nullptr };
constexpr const char* kHelp_mip[]
    = { "mip (maximum intensity projection)", "\"xyzt\"", "multiple direction of operation", "d0",
          "input data array", nullptr, "c0=mip(\"xy\",d0)", nullptr };
// Returns a position, not a value; max gives the value itself. For 4, 9, 2 along the axis the
// maximum is 9 and its index, counted from 0, is 1. The row uses kDirNone, so there are no
// per-axis forms, and the direction string has to be given.
constexpr const char* kHelp_maxndx[] = { "index of maximum value", "\"xyzt\"",
    "direction of operation", "d0", "input data array", nullptr, "c0=maxndx(\"x\",d0)", nullptr };
constexpr const char* kHelp_minndx[] = { "index of minimum value", "\"xyzt\"",
    "direction of operation", "d0", "input data array", nullptr, "c0=minndx(\"x\",d0)", nullptr };
constexpr const char* kHelp_proj[]
    = { "project (collapse) data", "\"xyzt\"", "multiple direction of operation", "d0",
          "input data array", nullptr, "c0=proj(\"xy\",d0)", nullptr };
constexpr const char* kHelp_sd[] = { "standard deviation", "\"xyzt\"",
    "direction of operation; choose one", "d0", "input data", nullptr, "c0=sd(\"x\",d0)", nullptr };
// The squares are summed without a root or a division by the count: 3 and 4 give 25, not 5. To get
// a root sum of squares the result has to go through sqrt.
constexpr const char* kHelp_sumsqr[]
    = { "sum of squares", "\"xyzt\"", "multiple direction of sum of squares", "d0",
          "input data array", nullptr, "c0=sumsqr(\"xy\",d0)", nullptr };
// Reverses the bytes inside each value, so 01 02 03 04 becomes 04 03 02 01, and applying it twice
// restores the data. It is meant for data stored in the other byte order; the element count and
// type name stay as they were.
constexpr const char* kHelp_swapb[]
    = { "swap bytes", "d0", "input data array", nullptr, "c0=swapb(d0)", nullptr };
constexpr const char* kHelp_thresh[]
    = { "threshhold i and q data", "d0", "input data array", "min", "lower bound", "max",
          "upper bound", "fill", "fill value", nullptr, "c0=thresh(d0,min,max,fill)", nullptr };

// Padding to a power of 2 can lengthen the result: an axis of 200 comes back with 256 points,
// while one of 256 keeps its length. Here inv is 1 for the inverse, a different convention from
// mrft. The example runs forward with a chop on both sides. For one axis of 256 points the scale
// note means dividing by pow(256,.5) = 16.
constexpr const char* kHelp_ft[] = { "fourier transform data", "\"xyzt\"",
    "multiple direction of operation", "d0", "input data array", "chopb",
    "1: chop before the transform", "inv", "1: inverse transform", "chopa",
    "1: chop after the transform", nullptr, "c0=ft(\"xy\",d0,1,0,1)",
    "each axis is zero padded to a power of 2", "to scale, divide by pow(n,.5)", nullptr };
// Works at the array's own length, so an axis of 200 stays at 200 where ft would return 256. The
// inverse is requested with -1, not with the 1 that ft uses, so a call can't be turned from one to
// the other by changing the name alone. The n in the scale note is the true length, such as 200.
constexpr const char* kHelp_mrft[] = { "mixed radix transform", "\"xyzt\"",
    "multiple direction of operation", "d0", "input data array", "chopb",
    "1: chop before the transform", "inv", "-1: inverse transform", "chopa",
    "1: chop after the transform", nullptr, "c0=mrft(\"x\",d0,0,-1,0)",
    "transforms at the array's own length", "to scale, divide by pow(n,.5)", nullptr };
// The centre must lie between 1 and n-1 so that samples exist on both sides of it. In the example
// the centre is 16, the filter is hamming (3) and the data are chopped before a forward transform
// (1). The filter and options are plain numbers, so the evaluator and this text must agree on the
// codes.
constexpr const char* kHelp_pnft[]
    = { "partial nex transform along x", "\"xyzt\"", "multiple direction of operation", "d0",
          "partially sampled k-space data", "center", "index of the k-space centre, 1 to n-1",
          "filter", "1 bartlett, 2 blackman, 3 hamming, 4 hanning", "options",
          "1: chop before; 2: inverse transform", nullptr, "c0=pnft(\"x\",d0,16,3,1)",
          "homodyne reconstruction of lines sampled past the centre on one side",
          "to scale, divide by pow(n,.5)", nullptr };
// Circular means that a kernel reaching past the last element continues with the first one, so the
// two ends of the data influence each other. conv avoids this by leaving out those positions, at
// the price of a shorter result.
constexpr const char* kHelp_cconv[] = { "circular convolve of data sets", "d0", "input data array", "d1", "input data kernel", nullptr, "c0=cconv(d0,d1)", "wraps around the ends of the data", nullptr };
constexpr const char* kHelp_ccorr[] = { "circular correlation of data sets", "d0", "input data array", "d1", "input data kernel", nullptr, "c0=ccorr(d0,d1)", "wraps around the ends of the data", nullptr };
// The result is shorter than the data because the positions where the kernel would overhang are
// dropped. With 256 points and a 31-point kernel 256 - 31 + 1 = 226 points remain on that axis.
// Index 0 of the result is thus not aligned with the middle of the kernel at index 0 of the data.
constexpr const char* kHelp_conv[] = { "complex convolve of data sets", "d0", "input data array", "d1", "input data kernel", nullptr, "c0=conv(d0,d1)", "only where the kernel lies inside the data: n-k+1 points per axis", nullptr };
// Differs from conv in that correlation does not reverse the kernel, so the two agree only for
// kernels that are symmetric, and for complex data the treatment of conjugates matters too. The
// size rule is the same.
constexpr const char* kHelp_corr[] = { "complex correlation of data sets", "d0", "input data array", "d1", "input data kernel", nullptr, "c0=corr(d0,d1)", "only where the kernel lies inside the data: n-k+1 points per axis", nullptr };
// The last note records an irregular key: the table holds ccorr1dx, ccorr1dy and ccorr1dz, but the
// t form is ccorrt. Code that builds a name from the parent and an axis letter would not find it,
// and renaming the row would break expressions that use it.
constexpr const char* kHelp_ccorr1d[] = { "circular correlation along one dimension", "\"xyzt\"", "multiple direction of operation", "d0", "input data array", "d1", "input data kernel", nullptr, "c0=ccorr1d(\"x\",d0,d1)", "wraps around the ends of the data", "the row for t is ccorrt", nullptr };
constexpr const char* kHelp_corr1d[] = { "correlation along one dimension", "\"xyzt\"", "multiple direction of operation", "d0", "input data array", "d1", "input data kernel", nullptr, "c0=corr1d(\"x\",d0,d1)", "n-k+1 points along each axis", nullptr };
// As ssd, but the kernel wraps. For data 1, 5, 7, 2 and kernel 5, 7 the wrapped position pairs 2
// with 5 and 1 with 7, giving 9 + 36 = 45. ssd has no such position.
constexpr const char* kHelp_cssd[] = { "circular sum of squares difference", "\"xyzt\"", "multiple direction to sum and slide 1d kernel", "d0", "input data", "d1", "input kernel", nullptr, "c0=cssd(\"x\",d0,d1)", "minndx of the result marks where d1 fits best, maxndx where it fits worst", nullptr };
// A perfect match has difference 0, so the best fit is the smallest value, the reverse of a
// correlation. For data 1, 5, 7, 2 and kernel 5, 7 the three positions give 16 + 4 = 20, 0 + 0 = 0
// and 4 + 25 = 29: the minimum marks the exact match at the second position and the maximum the
// worst one at the third.
constexpr const char* kHelp_ssd[] = { "sum of squares difference", "\"xyzt\"", "multiple direction to sum and slide 1d kernel", "d0", "input data", "d1", "input kernel", nullptr, "c0=ssd(\"x\",d0,d1)", "minndx of the result marks where d1 fits best, maxndx where it fits worst", nullptr };
constexpr const char* kHelp_delta[] = { "unit delta function", "\"xyzt\"", "multiple direction; choose one", "pos", "position of delta", "n", "length of array", nullptr, "c0=delta(\"x\",32,256)", "1 at pos, 0 elsewhere", nullptr };
// The element at pos already belongs to the upper part. With pos 10 and length 256 the elements 0
// to 9 are 0 and 10 to 255 are 1, which makes 246 ones. It equals the running sum of delta with
// the same pos and n.
constexpr const char* kHelp_step[] = { "unit step function", "\"xyzt\"", "multiple direction; choose one", "pos", "position of step", "n", "length of array", nullptr, "c0=step(\"x\",10,256)", "0 before pos, 1 from pos on", nullptr };
// Defined by slope and intercept, so the last value depends on n. In the example element 0 is
// 6.28, element 1 is 8.28 and element 255 is 255 * 2 + 6.28 = 516.28. ramp is the counterpart that
// is given the end values.
constexpr const char* kHelp_line[] = { "generate line along y", "\"xyzt\"", "direction of operation; choose one", "m", "slope", "b", "intercept", "n", "number of points in line", nullptr, "c0=line(\"t\",2,6.28,256)", "element i is i*m+b", nullptr };
// Fixes the two end values, and the step follows from n; with line the step is fixed and the end
// follows. Besides x, y, z and t, the table also has rampu and rampv.
constexpr const char* kHelp_ramp[] = { "generate 1d ramp", "\"xyzt\"", "direction of operation; choose one", "a", "beginning value", "b", "ending value", "n", "number of points in ramp", nullptr, "c0=ramp(\"x\",0,6.28,256)", "n equal steps from a to b", nullptr };
// The four window entries bart, black, hann and hamm share one argument layout, so they can be
// exchanged in an expression by name alone. Their rows use kDirNone and have no per-axis forms. An
// odd n such as 31 gives the kernel a middle element with 15 on either side.
constexpr const char* kHelp_bart[] = { "bartlett window", "\"xyzt\"", "multiple direction of operation", "cut", "cut off frequency [0..1]", "n", "number of points in filter", "lo", "1:lo pass; 0:hi pass", nullptr, "c0=bart(\"xy\",.2,31,1)", "a windowed sinc kernel for conv", nullptr };
constexpr const char* kHelp_black[] = { "balckman window", "\"xyzt\"", "multiple direction of operation", "cut", "cut off frequency [0..1]", "n", "number of points in filter", "lo", "1:lo pass; 0:hi pass", nullptr, "c0=black(\"xy\",.2,31,1)", "a windowed sinc kernel for conv", nullptr };
constexpr const char* kHelp_hann[] = { "hanning window", "\"xyzt\"", "multiple direction of operation", "cut", "cut off frequency [0..1]", "n", "number of points in filter", "lo", "1:lo pass; 0:hi pass", nullptr, "c0=hann(\"z\",.2,31,1)", "a windowed sinc kernel for conv", nullptr };
constexpr const char* kHelp_hamm[] = { "low pass hamming window", "\"xyzt\"", "multiple direction of operation", "cut", "cut off frequency [0..1]", "n", "number of points in filter", "lo", "1:lo pass; 0:hi pass", nullptr, "c0=hamm(\"xy\",.2,31,1)", "a windowed sinc kernel for conv", nullptr };
// Without the conjugate, the product of a complex vector with itself is not its squared length:
// the single element iq(0,1) gives -1, not 1. For the Hermitian product one argument has to pass
// through conj first.
constexpr const char* kHelp_dot[] = { "dot/scalar product", "\"xyzt\"", "multiple direction; choose one", "b", "1st data input", "c", "2nd data input", nullptr, "c0=dot(\"x\",b,c)", "the sum along the axis of b*c, without conjugate", nullptr };
// The vector product exists only for three components, which is the reason for the length rule.
// Its order matters: (1,0,0) and (0,1,0) give (0,0,1), and swapping them gives (0,0,-1).
constexpr const char* kHelp_cross[] = { "cross/vector product", "\"xyzt\"", "multiple direction; choose one", "b", "1st data input", "c", "2nd data input", nullptr, "c0=cross(\"x\",b,c)", "b and c need 3 elements along the axis", nullptr };
// Works in two directions depending on the shape: a 4 by 4 matrix yields its 4 diagonal elements,
// and a column of 4 elements yields a 4 by 4 matrix with zeros off the diagonal.
constexpr const char* kHelp_diag[] = { "matrix diag", "\"xy\"", "multiple direction; choose two", "d0", "data matrix", nullptr, "c0=diag(\"xy\",d0)", "the diagonal of each matrix; a column vector becomes a diagonal matrix", nullptr };
// The pseudo-inverse equals the ordinary inverse when one exists and is still defined for a
// singular matrix: a diagonal of 2 and 0 becomes .5 and 0. A result is therefore no proof that the
// input could be inverted.
constexpr const char* kHelp_minv[] = { "invert matrix", "\"xy\"", "multiple direction; choose two", "d0", "matrix to invert", nullptr, "c0=minv(\"xy\",d0)", "the pseudo-inverse of each square matrix of the pair", nullptr };
constexpr const char* kHelp_eye[] = { "identity matrix", "\"xy\"", "multiple direction; choose two", "n", "length of matrix", nullptr, "c0=eye(\"xy\",4)", nullptr };
} // namespace

// clang-format off
EvalFunc eval_functions[] = {
    {"=", nullptr, 2, 2, kDirNone, kHelp_assign},
    {"-", nullptr, 2, 2, kDirNone, kHelp_minus},
    {"+", nullptr, 2, 2, kDirNone, kHelp_plus},
    {"*", nullptr, 2, 2, kDirNone, kHelp_times},
    {"/", nullptr, 2, 2, kDirNone, kHelp_divide},
    {"*xy", nullptr, 2, 2, kDirNone, kHelp_matmul},
    {"/xy", nullptr, 2, 2, kDirNone, kHelp_matdiv},
    {"iqdiv", EvalIqDiv, 2, 2, kDirNone, kHelp_iqdiv},
    {"iqmul", EvalIqMul, 2, 2, kDirNone, kHelp_iqmul},
    {"cast", EvalCast, 2, 2, kDirNone, kHelp_cast},
    {"tile", EvalTile, 3, 3, kDirNone, kHelp_tile},
    {"i", EvalI, 1, 1, kDirNone, kHelp_i},
    {"q", EvalQ, 1, 1, kDirNone, kHelp_q},
    {"mag", EvalMag, 1, 1, kDirNone, kHelp_mag},
    {"mag2", EvalMag2, 1, 1, kDirNone, kHelp_mag2},
    {"phase", EvalPhase, 1, 1, kDirNone, kHelp_phase},
    {"iq", EvalIq, 2, 2, kDirNone, kHelp_iq},
    {"mp", EvalMp, 2, 2, kDirNone, kHelp_mp},
    {"cexp", EvalCExp, 1, 1, kDirNone, kHelp_cexp},
    {"conj", EvalConj, 1, 1, kDirNone, kHelp_conj},
    {"malloc", EvalMalloc, 5, 5, kDirNone, kHelp_malloc},
    {"free", EvalFree, 1, 1, kDirNone, kHelp_free},
    {"finite", EvalFinite, 1, 1, kDirNone, kHelp_finite},
    {"fabs", EvalFabs, 1, 1, kDirNone, kHelp_fabs},
    {"exp", EvalExp, 1, 1, kDirNone, kHelp_exp},
    {"pow", EvalPow, 2, 2, kDirNone, kHelp_pow},
    {"log10", EvalLog10, 1, 1, kDirNone, kHelp_log10},
    {"log2", EvalLog2, 1, 1, kDirNone, kHelp_log2},
    {"log", EvalLog, 1, 1, kDirNone, kHelp_log},
    {"sqrt", EvalSqrt, 1, 1, kDirNone, kHelp_sqrt},
    {"cos", EvalCos, 1, 1, kDirNone, kHelp_cos},
    {"sin", EvalSin, 1, 1, kDirNone, kHelp_sin},
    {"tan", EvalTan, 1, 1, kDirNone, kHelp_tan},
    {"acos", EvalAcos, 1, 1, kDirNone, kHelp_acos},
    {"asin", EvalAsin, 1, 1, kDirNone, kHelp_asin},
    {"atan", EvalAtan, 1, 1, kDirNone, kHelp_atan},
    {"atan2", EvalAtan2, 2, 2, kDirNone, kHelp_atan2},
    {"cosh", EvalCosh, 1, 1, kDirNone, kHelp_cosh},
    {"sinh", EvalSinh, 1, 1, kDirNone, kHelp_sinh},
    {"tanh", EvalTanh, 1, 1, kDirNone, kHelp_tanh},
    {"j0", EvalJ0, 1, 1, kDirNone, kHelp_j0},
    {"j1", EvalJ1, 1, 1, kDirNone, kHelp_j1},
    {"y0", EvalY0, 1, 1, kDirNone, kHelp_y0},
    {"y1", EvalY1, 1, 1, kDirNone, kHelp_y1},
    {"bart", EvalBart, 4, 4, kDirNone, kHelp_bart},
    {"black", EvalBlack, 4, 4, kDirNone, kHelp_black},
    {"cat", EvalCat, 3, 3, kDirAxis, kHelp_cat},
    {"catx", EvalCatX, 2, 2, kDirNone, nullptr},
    {"caty", EvalCatY, 2, 2, kDirNone, nullptr},
    {"catz", EvalCatZ, 2, 2, kDirNone, nullptr},
    {"catt", EvalCatT, 2, 2, kDirNone, nullptr},
    {"catm", EvalCatM, 3, 3, kDirAxis, kHelp_catm},
    {"catmx", EvalCatMX, 2, 2, kDirNone, nullptr},
    {"catmy", EvalCatMY, 2, 2, kDirNone, nullptr},
    {"catmz", EvalCatMZ, 2, 2, kDirNone, nullptr},
    {"catmt", EvalCatMT, 2, 2, kDirNone, nullptr},
    {"catmd", EvalCatMD, 3, 3, kDirAxis, kHelp_catmd},
    {"catmdx", EvalCatMDX, 2, 2, kDirNone, nullptr},
    {"catmdy", EvalCatMDY, 2, 2, kDirNone, nullptr},
    {"catmdz", EvalCatMDZ, 2, 2, kDirNone, nullptr},
    {"catmdt", EvalCatMDT, 2, 2, kDirNone, nullptr},
    {"cconv", EvalCConv, 2, 2, kDirNone, kHelp_cconv},
    {"ccorr", EvalCCorr, 2, 2, kDirNone, kHelp_ccorr},
    {"ccorr1d", EvalCCorr1d, 3, 3, kDirAxis, kHelp_ccorr1d},
    {"ccorr1dx", EvalCCorr1dX, 2, 2, kDirNone, nullptr},
    {"ccorr1dy", EvalCCorr1dY, 2, 2, kDirNone, nullptr},
    {"ccorr1dz", EvalCCorr1dZ, 2, 2, kDirNone, nullptr},
    {"ccorrt", EvalCCorr1dT, 2, 2, kDirNone, nullptr},
    {"chop", EvalChop, 2, 2, kDirAxis, kHelp_chop},
    {"chopx", EvalChopX, 1, 1, kDirNone, nullptr},
    {"chopy", EvalChopY, 1, 1, kDirNone, nullptr},
    {"chopz", EvalChopZ, 1, 1, kDirNone, nullptr},
    {"chopt", EvalChopT, 1, 1, kDirNone, nullptr},
    {"clip", EvalClip, 3, 3, kDirNone, kHelp_clip},
    {"cmedian", EvalCMedian, 3, 3, kDirNone, kHelp_cmedian},
    {"conv", EvalConv, 2, 2, kDirNone, kHelp_conv},
    {"corr", EvalCorr, 2, 2, kDirNone, kHelp_corr},
    {"corr1d", EvalCorr1d, 3, 3, kDirAxis, kHelp_corr1d},
    {"corr1dx", EvalCorr1dX, 2, 2, kDirNone, nullptr},
    {"corr1dy", EvalCorr1dY, 2, 2, kDirNone, nullptr},
    {"corr1dz", EvalCorr1dZ, 2, 2, kDirNone, nullptr},
    {"corr1dt", EvalCorr1dT, 2, 2, kDirNone, nullptr},
    {"cross", EvalCross, 3, 3, kDirAxis, kHelp_cross},
    {"crossx", EvalCrossX, 2, 2, kDirNone, nullptr},
    {"crossy", EvalCrossY, 2, 2, kDirNone, nullptr},
    {"crossz", EvalCrossZ, 2, 2, kDirNone, nullptr},
    {"crosst", EvalCrossT, 2, 2, kDirNone, nullptr},
    {"cssd", EvalCssd, 3, 3, kDirAxis, kHelp_cssd},
    {"cssdx", EvalCssdX, 2, 2, kDirNone, nullptr},
    {"cssdy", EvalCssdY, 2, 2, kDirNone, nullptr},
    {"cssdz", EvalCssdZ, 2, 2, kDirNone, nullptr},
    {"cssdt", EvalCssdT, 2, 2, kDirNone, nullptr},
    {"cut", EvalCut, 4, 4, kDirAxis, kHelp_cut},
    {"cutx", EvalCutX, 3, 3, kDirNone, nullptr},
    {"cuty", EvalCutY, 3, 3, kDirNone, nullptr},
    {"cutz", EvalCutZ, 3, 3, kDirNone, nullptr},
    {"cutt", EvalCutT, 3, 3, kDirNone, nullptr},
    {"crop1d", EvalCrop1d, 1, 1, kDirNone, kHelp_crop1d},
    {"crop2d", EvalCrop2d, 1, 1, kDirNone, kHelp_crop2d},
    {"delta", EvalDelta, 3, 3, kDirAxis, kHelp_delta},
    {"deltax", EvalDeltaX, 2, 2, kDirNone, nullptr},
    {"deltay", EvalDeltaY, 2, 2, kDirNone, nullptr},
    {"deltaz", EvalDeltaZ, 2, 2, kDirNone, nullptr},
    {"deltat", EvalDeltaT, 2, 2, kDirNone, nullptr},
    {"dot", EvalDot, 3, 3, kDirAxis, kHelp_dot},
    {"dotx", EvalDotX, 2, 2, kDirNone, nullptr},
    {"doty", EvalDotY, 2, 2, kDirNone, nullptr},
    {"dotz", EvalDotZ, 2, 2, kDirNone, nullptr},
    {"dott", EvalDotT, 2, 2, kDirNone, nullptr},
    {"dilate", EvalDilate, 3, 3, kDirNone, kHelp_dilate},
    {"erode", EvalErode, 3, 3, kDirNone, kHelp_erode},
    {"eflip", EvalEFlip, 2, 2, kDirNone, kHelp_eflip},
    {"esort", EvalESort, 2, 2, kDirNone, kHelp_esort},
    {"eye", EvalEye, 2, 2, kDirNone, kHelp_eye},
    {"fill", EvalFill, 5, 5, kDirRadial, kHelp_fill},
    {"fillx", EvalFillX, 4, 4, kDirNone, nullptr},
    {"filly", EvalFillY, 4, 4, kDirNone, nullptr},
    {"fillz", EvalFillZ, 4, 4, kDirNone, nullptr},
    {"fillt", EvalFillT, 4, 4, kDirNone, nullptr},
    {"fillr", EvalFillR, 4, 4, kDirNone, nullptr},
    {"fills", EvalFillS, 4, 4, kDirNone, nullptr},
    {"fill1d", EvalFill1d, 2, 2, kDirNone, kHelp_fill1d},
    {"fill2d", EvalFill2d, 2, 2, kDirNone, kHelp_fill2d},
    {"fillinf", EvalFillInf, 2, 2, kDirNone, kHelp_fillinf},
    {"flip", EvalFlip, 2, 2, kDirAxis, kHelp_flip},
    {"flipx", EvalFlipX, 1, 1, kDirNone, nullptr},
    {"flipy", EvalFlipY, 1, 1, kDirNone, nullptr},
    {"flipz", EvalFlipZ, 1, 1, kDirNone, nullptr},
    {"flipt", EvalFlipT, 1, 1, kDirNone, nullptr},
    {"ft", EvalFt, 5, 5, kDirAxis, kHelp_ft},
    {"ftx", EvalFtX, 4, 4, kDirNone, nullptr},
    {"fty", EvalFtY, 4, 4, kDirNone, nullptr},
    {"ftz", EvalFtZ, 4, 4, kDirNone, nullptr},
    {"ftt", EvalFtT, 4, 4, kDirNone, nullptr},
    {"get_rgb", EvalGetRgb, 1, 1, kDirNone, kHelp_get_rgb},
    {"hann", EvalHann, 4, 4, kDirNone, kHelp_hann},
    {"hamm", EvalHamm, 4, 4, kDirNone, kHelp_hamm},
    {"integrate", EvalIntegrate, 2, 2, kDirAxis, kHelp_integrate},
    {"integratex", EvalIntegrateX, 1, 1, kDirNone, nullptr},
    {"integratey", EvalIntegrateY, 1, 1, kDirNone, nullptr},
    {"integratez", EvalIntegrateZ, 1, 1, kDirNone, nullptr},
    {"integratet", EvalIntegrateT, 1, 1, kDirNone, nullptr},
    {"interp", EvalInterp, 3, 3, kDirAxis, kHelp_interp},
    {"line", EvalLine, 4, 4, kDirAxis, kHelp_line},
    {"linex", EvalLineX, 3, 3, kDirNone, nullptr},
    {"liney", EvalLineY, 3, 3, kDirNone, nullptr},
    {"linez", EvalLineZ, 3, 3, kDirNone, nullptr},
    {"linet", EvalLineT, 3, 3, kDirNone, nullptr},
    {"mean", EvalMean, 2, 2, kDirAxis, kHelp_mean},
    {"max", EvalMax, 2, 2, kDirAxis, kHelp_max},
    {"min", EvalMin, 2, 2, kDirAxis, kHelp_min},
    {"mip", EvalMip, 2, 2, kDirAxis, kHelp_mip},
    {"mipx", EvalMipX, 1, 1, kDirNone, nullptr},
    {"mipy", EvalMipY, 1, 1, kDirNone, nullptr},
    {"mipz", EvalMipZ, 1, 1, kDirNone, nullptr},
    {"mipt", EvalMipT, 1, 1, kDirNone, nullptr},
    {"minv", EvalMinv, 2, 2, kDirNone, kHelp_minv},
    {"maxndx", EvalMaxNdx, 2, 2, kDirNone, kHelp_maxndx},
    {"median", EvalMedian, 2, 2, kDirNone, kHelp_median},
    {"minndx", EvalMinNdx, 2, 2, kDirNone, kHelp_minndx},
    {"mrft", EvalMrFt, 5, 5, kDirAxis, kHelp_mrft},
    {"mrftx", EvalMrFtX, 4, 4, kDirNone, nullptr},
    {"mrfty", EvalMrFtY, 4, 4, kDirNone, nullptr},
    {"mrftz", EvalMrFtZ, 4, 4, kDirNone, nullptr},
    {"mrftt", EvalMrFtT, 4, 4, kDirNone, nullptr},
    {"noise", EvalNoise, 3, 3, kDirNone, kHelp_noise},
    {"pad", EvalPad, 3, 3, kDirAxis, kHelp_pad},
    {"padx", EvalPadX, 2, 2, kDirNone, nullptr},
    {"pady", EvalPadY, 2, 2, kDirNone, nullptr},
    {"padz", EvalPadZ, 2, 2, kDirNone, nullptr},
    {"padt", EvalPadT, 2, 2, kDirNone, nullptr},
    {"padsim", EvalPadsim, 3, 3, kDirAxis, kHelp_padsim},
    {"padsimx", EvalPadsimX, 2, 2, kDirNone, nullptr},
    {"padsimy", EvalPadsimY, 2, 2, kDirNone, nullptr},
    {"padsimz", EvalPadsimZ, 2, 2, kDirNone, nullptr},
    {"padsimt", EvalPadsimT, 2, 2, kDirNone, nullptr},
    {"permute", EvalPermute, 2, 2, kDirNone, kHelp_permute},
    {"pnft", EvalPnft, 5, 5, kDirAxis, kHelp_pnft},
    {"pnftx", EvalPnftX, 4, 4, kDirNone, nullptr},
    {"pnfty", EvalPnftY, 4, 4, kDirNone, nullptr},
    {"pnftz", EvalPnftZ, 4, 4, kDirNone, nullptr},
    {"pnftt", EvalPnftT, 4, 4, kDirNone, nullptr},
    {"points2d", EvalPoints2d, 1, 1, kDirNone, kHelp_points2d},
    {"printf", EvalPrintf, 2, 2, kDirNone, kHelp_printf},
    {"proj", EvalProj, 2, 2, kDirAxis, kHelp_proj},
    {"projx", EvalProjX, 1, 1, kDirNone, nullptr},
    {"projy", EvalProjY, 1, 1, kDirNone, nullptr},
    {"projz", EvalProjZ, 1, 1, kDirNone, nullptr},
    {"projt", EvalProjT, 1, 1, kDirNone, nullptr},
    {"ramp", EvalRamp, 4, 4, kDirAxis, kHelp_ramp},
    {"rampx", EvalRampX, 3, 3, kDirNone, nullptr},
    {"rampy", EvalRampY, 3, 3, kDirNone, nullptr},
    {"rampz", EvalRampZ, 3, 3, kDirNone, nullptr},
    {"rampt", EvalRampT, 3, 3, kDirNone, nullptr},
    {"rampu", EvalRampU, 3, 3, kDirNone, nullptr},
    {"rampv", EvalRampV, 3, 3, kDirNone, nullptr},
    {"rand", EvalRand, 1, 1, kDirNone, kHelp_rand},
    {"reshape", EvalReshape, 2, 7, kDirNone, kHelp_reshape},
    {"rotxy", EvalRotXy, 1, 1, kDirNone, kHelp_rotxy},
    {"rotmxy", EvalRotMxy, 1, 1, kDirNone, kHelp_rotmxy},
    {"gather", EvalGather, 3, 9, kDirNone, kHelp_gather},
    {"scatter", EvalScatter, 3, 9, kDirNone, kHelp_scatter},
    {"set1droi", EvalSet1dRoi, 1, 1, kDirNone, kHelp_set1droi},
    {"set2droi", EvalSet2dRoi, 2, 2, kDirNone, kHelp_set2droi},
    {"shape", EvalShape, 2, 2, kDirNone, kHelp_shape},
    {"shift", EvalShift, 3, 3, kDirAxis, kHelp_shift},
    {"shiftx", EvalShiftX, 2, 2, kDirNone, nullptr},
    {"shifty", EvalShiftY, 2, 2, kDirNone, nullptr},
    {"shiftz", EvalShiftZ, 2, 2, kDirNone, nullptr},
    {"shiftt", EvalShiftT, 2, 2, kDirNone, nullptr},
    {"sort", EvalSort, 2, 2, kDirNone, kHelp_sort},
    {"select", EvalSelect, 2, 2, kDirNone, kHelp_select},
    {"squeeze", EvalSqueeze, 1, 1, kDirNone, kHelp_squeeze},
    {"srand", EvalSRand, 2, 2, kDirNone, kHelp_srand},
    {"sd", EvalSd, 2, 2, kDirAxis, kHelp_sd},
    {"ssd", EvalSsd, 3, 3, kDirAxis, kHelp_ssd},
    {"ssdx", EvalSsdX, 2, 2, kDirNone, nullptr},
    {"ssdy", EvalSsdY, 2, 2, kDirNone, nullptr},
    {"ssdz", EvalSsdZ, 2, 2, kDirNone, nullptr},
    {"ssdt", EvalSsdT, 2, 2, kDirNone, nullptr},
    {"step", EvalStep, 3, 3, kDirAxis, kHelp_step},
    {"stepx", EvalStepX, 2, 2, kDirNone, nullptr},
    {"stepy", EvalStepY, 2, 2, kDirNone, nullptr},
    {"stepz", EvalStepZ, 2, 2, kDirNone, nullptr},
    {"stept", EvalStepT, 2, 2, kDirNone, nullptr},
    {"strip", EvalStrip, 5, 5, kDirRadial, kHelp_strip},
    {"stripx", EvalStripX, 4, 4, kDirNone, nullptr},
    {"stripy", EvalStripY, 4, 4, kDirNone, nullptr},
    {"stripz", EvalStripZ, 4, 4, kDirNone, nullptr},
    {"stript", EvalStripT, 4, 4, kDirNone, nullptr},
    {"stripr", EvalStripR, 4, 4, kDirNone, nullptr},
    {"strips", EvalStripS, 4, 4, kDirNone, nullptr},
    {"strip1d", EvalStrip1d, 2, 2, kDirNone, kHelp_strip1d},
    {"strip2d", EvalStrip2d, 2, 2, kDirNone, kHelp_strip2d},
    {"stuff1d", EvalStuff1d, 4, 4, kDirAxis, kHelp_stuff1d},
    {"stuff1dx", EvalStuff1dX, 3, 3, kDirNone, nullptr},
    {"stuff1dy", EvalStuff1dY, 3, 3, kDirNone, nullptr},
    {"stuff1dz", EvalStuff1dZ, 3, 3, kDirNone, nullptr},
    {"stuff1dt", EvalStuff1dT, 3, 3, kDirNone, nullptr},
    {"stuff1du", EvalStuff1dU, 3, 3, kDirNone, nullptr},
    {"stuff1dv", EvalStuff1dV, 3, 3, kDirNone, nullptr},
    {"sumsqr", EvalSumSqr, 2, 2, kDirAxis, kHelp_sumsqr},
    {"sumsqrx", EvalSumSqrX, 1, 1, kDirNone, nullptr},
    {"sumsqry", EvalSumSqrY, 1, 1, kDirNone, nullptr},
    {"sumsqrz", EvalSumSqrZ, 1, 1, kDirNone, nullptr},
    {"sumsqrt", EvalSumSqrT, 1, 1, kDirNone, nullptr},
    {"swapb", EvalSwapB, 1, 1, kDirNone, kHelp_swapb},
    {"thresh", EvalThresh, 4, 4, kDirNone, kHelp_thresh},
    {"diag", EvalDiag, 2, 2, kDirNone, kHelp_diag},
    {"trans", EvalTrans, 2, 2, kDirPair, kHelp_trans},
    {"wrap1d", EvalWrap1d, 2, 2, kDirAxis, kHelp_wrap1d},
};
// clang-format on

const std::int32_t eval_function_count
    = static_cast<std::int32_t>(sizeof(eval_functions) / sizeof(eval_functions[0]));
