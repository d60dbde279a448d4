# Rows "NAME value value ..." collected per name; median(name, column) of
# the rows of one name. The benchmark scripts' END blocks print from it:
#   awk -f scripts/medians.awk -f END-PROGRAM RESULTS
{ c = ++count[$1]; for (k = 2; k <= NF; k++) v[$1, c, k] = $k }
function median(name, col,   n, i, j, t, a) {
  n = count[name]
  for (i = 1; i <= n; i++) a[i] = v[name, i, col]
  for (i = 2; i <= n; i++) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
  return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
}
